// Every column of every list table shows its own field: each row of the table
// below answers one record whose every field holds a value of its own, and
// the cell under each header (found by the header's place in the header
// line, in display columns) must be that field's value. Two columns that
// swap their fields, or a column fed the wrong field, fail here; so does a
// header the row does not name, or one it names that the table lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../handler_harness.h"
#include "core/output.h"
#include "fixed_clock.h"
#include "json/reader.h"
#include "json/value.h"
#include "support/scoped_env.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::test {
namespace {

// The tables are read at a fixed time, 2026-06-01T00:00:00Z, so that ages
// and day counts are stated as text.
class Columns : public HandlerTest {
  // Being a fixture member, the clock is built before each test body and lives until that test is
  // over, so tests that set up a FakePlatform of their own run under it too. The number is
  // 1767225600, the start of 2026, plus the 151 days from January to May at 86400 seconds each.
  // Moving it changes the expected ages and day counts below.
  FixedClock clock_{1780272000};
};

// The base date for ages. It is paired with kOlder so that two age columns in one table show
// different texts, 25 and 36 years, and a swap of the two is visible.
constexpr const char* kOld = "2001-02-03T04:05:06Z";
constexpr const char* kAgo = "约 25 年前";  // kOld at the fixed time
constexpr const char* kOlder = "1990-02-03T04:05:06Z";
constexpr const char* kOlderAgo = "约 36 年前";
// Whole days only. From 2001-02-03 to 2026-02-03 there are 25 * 365 + 6 leap days = 9131, and
// another 118 to 2026-06-01, which makes 9249. The time of day 04:05:06 has not yet come round at
// midnight, so the last day is not complete and the count is 9248.
constexpr const char* kDaysSinceOld = "9248";
// The times shown in full, and sizes, as the tables print them.
constexpr const char* kShownT = "2024-05-06 07:08:09";

// One header and the place of its column. A Span holds no end: a column runs up to the `from` of
// the next Span, and the last one runs to the end of the line, so the Spans must stay in
// left-to-right order.
struct Span {
  std::string header;
  std::size_t from = 0;  // display column where the header (and its column) starts
};

// The code points of `line` with the display column each starts at; the
// program's colour sequences take no column and are left out.
std::vector<std::pair<std::size_t, std::string_view>> code_points(std::string_view line) {
  // The views in the result point into `line`, so the text behind it must outlive them. Two
  // positions run side by side: `i` counts bytes and `col` counts display columns. They drift
  // apart as soon as a character takes several bytes or a colour sequence is passed.
  std::vector<std::pair<std::size_t, std::string_view>> out;
  std::size_t col = 0;
  for (std::size_t i = 0; i < line.size();) {
    // A colour sequence is skipped from its escape up to and including the closing 'm', without
    // touching `col`. Were it counted, the cells after a coloured one would seem to start further
    // right than their headers.
    if (line.substr(i, 2) == "\x1b[") {
      const auto end = line.find('m', i);
      // A sequence with no closing 'm' swallows the rest of the line, which also ends the loop.
      i = end == std::string_view::npos ? line.size() : end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[i]);
    // The first byte of a UTF-8 character tells its length: below 0x80 one byte, below 0xE0 two,
    // below 0xF0 three, otherwise four. The lead byte of 约 is 0xE7, for example, so three bytes
    // are taken together. This holds as long as `i` stands on a first byte, which the step by `n`
    // keeps true for well-formed text.
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // substr stops at the end of the line, so a character cut short there gives a shorter view
    // instead of reading past it.
    const std::string_view cp = line.substr(i, n);
    // The column is stored before the width is added, because callers need the place where the
    // character starts. Two characters of width two after column 10 are recorded at 10 and 12, and
    // whatever follows them at 14.
    out.emplace_back(col, cp);
    col += util::display_width(cp);
    i += n;
  }
  return out;
}

// The headers of a header line: texts parted by two blanks or more.
std::vector<Span> headers_of(std::string_view line) {
  std::vector<Span> out;
  // Starting at two makes the first character of the line open a header even when it stands in
  // column 0 with no blanks before it.
  std::size_t blanks = 2;
  for (const auto& [col, cp] : code_points(line)) {
    if (cp == " ") {
      ++blanks;
      // The first blank after a text may belong to the header, as in "KEY ID", so it is added at
      // once; a second blank is not. With "KEY ID  NAME" the first header is collected as "KEY ID
      // " and the N, coming after two blanks, opens the next one.
      if (blanks == 1 && !out.empty()) out.back().header += ' ';
      continue;
    }
    // Only a gap of two or more opens a new Span, at the column of this character. Two headers
    // parted by a single blank would be read as one, and the comparison with the wanted headers
    // would then fail.
    if (blanks >= 2) out.push_back({"", col});
    blanks = 0;
    out.back().header += cp;
  }
  // Takes off the one blank that was added before a gap, or at the end of the line, turned out to
  // be a separator.
  for (auto& s : out)
    while (s.header.ends_with(' ')) s.header.pop_back();
  return out;
}

// The text of `row` between display columns [from, to), blanks trimmed.
std::string slice(std::string_view row, std::size_t from, std::size_t to) {
  // A character belongs to the cell in which it starts, so a wide one that begins in the last
  // column before `to` is taken whole. Text that runs over its own column lands in the next cell,
  // and both comparisons show it.
  std::string out;
  for (const auto& [col, cp] : code_points(row))
    if (col >= from && col < to) out += cp;
  const auto a = out.find_first_not_of(' ');
  // A cell of blanks only, or a row that ends before `from`, gives the empty string. Without this
  // return the substr below would be called with npos as its start and throw.
  if (a == std::string::npos) return "";
  // Only the outer blanks go. For "  ab " the first other character is at 2 and the last at 3, so
  // 3 - 2 + 1 = 2 characters are kept. Blanks inside a cell such as "1m 05s" stay.
  return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

// Splits at newlines without inventing a line after the last one: "a\nb\n" gives two lines, and so
// does "a\nb". An empty line in the middle is kept, which the checks of titled tables rely on, and
// an empty text gives no lines. The exact line counts in the tests below depend on this.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < s.size()) {
    const auto nl = s.find('\n', at);
    out.push_back(s.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

// One command run with its answers and its expected first row. The cells are a vector of pairs and
// not a map because their order is compared too: headers that are right but in another order are a
// failure.
struct ColumnCase {
  std::vector<std::string> args;
  // A path and its answer: a GET unless the path starts with another method ("POST /…").
  std::vector<std::pair<std::string, std::string>> routes;
  std::vector<std::pair<std::string, std::string>> cells;  // every header, in order, and the cell under it
};

void serve(FakePlatform& platform, const std::vector<std::pair<std::string, std::string>>& routes) {
  for (const auto& [route, body] : routes) {
    // The first blank divides method and path: "POST /grp/x" is registered as POST with "/grp/x".
    // A route without one is taken whole as the path of a GET, so a GET path in the case tables
    // must not contain a blank.
    const auto blank = route.find(' ');
    if (blank == std::string::npos) platform.on("GET", route, Reply{.body = body});
    else platform.on(route.substr(0, blank), route.substr(blank + 1), Reply{.body = body});
  }
}

// Checks the table of `out`: the first line is the header line, the second
// the record's row.
void expect_columns(const ColumnCase& c, const std::string& out) {
  // The ASSERT checks in this helper leave only the helper itself, so after a failure here a loop
  // in the calling test still goes on to its next case.
  const auto lines = lines_of(out);
  // Guards the use of lines[0] and lines[1] below. Lines after the second are not compared, so a
  // record that ought to be left out must come first in the answer if its presence is to be
  // noticed.
  ASSERT_GE(lines.size(), 2u) << out;
  const auto spans = headers_of(lines[0]);
  std::vector<std::string> got_headers, want_headers;
  for (const auto& s : spans) got_headers.push_back(s.header);
  for (const auto& [h, v] : c.cells) want_headers.push_back(h);
  // The whole header list is compared before a cell is read. This catches a missing, extra,
  // renamed or moved column, and it also makes the two lists equally long, which the index into
  // c.cells in the loop needs.
  ASSERT_EQ(got_headers, want_headers) << out;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // The cell ends where the next header starts. With headers at 0, 12 and 20, the second cell is
    // read from [12, 20) and the third from 20 to the end of the line.
    const std::size_t to = i + 1 < spans.size() ? spans[i + 1].from : std::string::npos;
    EXPECT_EQ(slice(lines[1], spans[i].from, to), c.cells[i].second) << "under " << spans[i].header << "\n" << out;
  }
}

// The rows of a two-column view table (a label and its value) in order.
std::vector<std::pair<std::string, std::string>> view_rows(const std::string& out) {
  // The header line is used to find where the value column begins and is not returned as a row.
  // Output that is empty, or whose first line does not have exactly two headers, gives no rows, so
  // the caller's comparison fails instead of reading cells from a wrong place.
  const auto lines = lines_of(out);
  std::vector<std::pair<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto spans = headers_of(lines[0]);
  if (spans.size() != 2) return rows;
  for (std::size_t i = 1; i < lines.size(); ++i)
    rows.emplace_back(slice(lines[i], 0, spans[1].from), slice(lines[i], spans[1].from, std::string::npos));
  return rows;
}

// Returns the value of the first row with that label. A label that is not there gives a text
// naming it, which differs from the expected values and so explains itself in the failure message,
// where an empty string might pass for an empty cell.
std::string view_value(const std::string& out, const std::string& label) {
  for (const auto& [l, v] : view_rows(out))
    if (l == label) return v;
  return "(no row " + label + ")";
}

// Tables with a row per kind of thing (a resource, a setting): every row and
// every cell, in order, each amount a value of its own.
struct TableCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> routes;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
};

// The table whose header line is lines[at]: its headers and the rows under it.
void expect_block(const std::vector<std::string>& lines, std::size_t at, const std::vector<std::string>& want_headers,
                  const std::vector<std::vector<std::string>>& rows, const std::string& out) {
  ASSERT_GE(lines.size(), at + rows.size() + 1) << out;
  const auto spans = headers_of(lines[at]);
  std::vector<std::string> headers;
  for (const auto& s : spans) headers.push_back(s.header);
  ASSERT_EQ(headers, want_headers) << out;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The cells are collected first and compared as one row, so a failure prints the full row
    // beside the wanted one. A swap of two cells can then be seen in a single message.
    std::vector<std::string> got;
    for (std::size_t i = 0; i < spans.size(); ++i)
      got.push_back(
          slice(lines[at + row + 1], spans[i].from, i + 1 < spans.size() ? spans[i + 1].from : std::string::npos));
    EXPECT_EQ(got, rows[row]) << "row " << row << "\n" << out;
  }
}

void expect_table(const TableCase& c, const std::string& out) {
  const auto lines = lines_of(out);
  // The exact count makes a surplus row or a trailing note fail, which expect_block alone would
  // let pass.
  ASSERT_EQ(lines.size(), c.rows.size() + 1) << out;
  expect_block(lines, 0, c.headers, c.rows, out);
}

// The plain "language" holds "wrong" beside the nested languages.language, and fork_count holds 55
// though these lists have no column for it. A LANG or STAR cell fed from the wrong field therefore
// shows a value that no expected cell has. kOld is constexpr, so it is ready when this string is
// built at program start.
const std::string kRepos4User = R"([{"path":"g/p1","description":"d2","star_count":33,"languages":{"language":"L4"},)"
                                R"("language":"wrong","fork_count":55,"last_updated_at":")" +
                                std::string(kOld) + R"("}])";

// One issue serves both the short and the wide issue list. The two dates differ, so UPDATED (kOld)
// and CLOSED (kOlder) cannot be exchanged unseen, and STALE is counted from the last action: 9248
// days, not the larger number that closed_at would give.
const std::string kIssue = R"([{"number":"7","title":"t1","labels":[{"name":"l2"},{"name":"l3"}],"priority":"p4",)"
                           R"("author":{"username":"a5"},"state":"closed","last_acted_at":")" +
                           std::string(kOld) + R"(","closed_at":")" + std::string(kOlder) + R"("}])";

// Forty hex digits that run upwards from 0, so the length of a shortened hash can be read off its
// last digit: 7 digits end in 6 and 12 end in b. The tables differ in how much of a hash they
// show.
constexpr const char* kSha = "0123456789abcdef0123456789abcdef01234567";

// The same answer serves the daily, weekly, monthly and annual rankings. increase_fork (90) and
// the plain "language" are there to be seen if +STARS, FORKS or LANG takes the wrong field. RANK
// has no field here: it is the entry's position, counted from 1.
const std::string kRank = R"({"rank_list":[{"path":"g/p1","star_count":2,"increase_star":3,"increase_fork":90,)"
                          R"("fork_count":4,"languages":{"language":"L5"},"language":"wrong"}]})";

// When adding a case, give each field a value that appears nowhere else in its record, and list
// the cells in the order of the headers. A field that is easily confused with the right one gets a
// value such as "wrong", 90 or 99, or a date in 2000, so that using it shows up. The command line
// must ask for the table form, as the checks read headers and columns, not JSON.
std::vector<ColumnCase> cases() {
  // The time behind columns that show a date instead of an age. Full-time columns print it as
  // kShownT with the hour unchanged, while columns of dates alone print "2024-05-06".
  const std::string t = "2024-05-06T07:08:09Z";
  // What every list of a user's repositories shows of kRepos4User.
  const std::vector<std::pair<std::string, std::string>> kRepoCells = {
      {"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", kAgo}};
  // Some cells are worked out, not copied. Assets of 1024 and 2048 bytes give 3072, shown as "3.0
  // KB"; a duration of 65000 is "1m 05s" for a build, while a workspace shows 61000 as "1m".
  // Weekly additions 3 and 5 give "+8", deletions 4 and 6 give "-10". A hash is cut to 7, 8 or 12
  // digits depending on the table. Absent fields differ as well: a package's last push becomes
  // "-", a mission view's type stays empty.
  return {
      {{"repo", "search", "kw"},
       {{"/search/public-repos",
         R"([{"path":"g/p1","star_count":11,"fork_count":22,"languages":{"language":"L3"},"language":"L9",)"
         R"("description":"d4"}])"}},
       {{"PATH", "g/p1"}, {"STARS", "11"}, {"FORKS", "22"}, {"LANG", "L3"}, {"DESCRIPTION", "d4"}}},
      {{"repo", "list"}, {{"/user/repos", kRepos4User}}, kRepoCells},
      {{"repo", "list", "grp"}, {{"/grp/-/repos", kRepos4User}}, kRepoCells},
      // An owner the platform knows no group by is a user.
      {{"repo", "list", "o"}, {{"/users/o/repos", kRepos4User}}, kRepoCells},
      {{"user", "starred-repos"}, {{"/user/stared-repos", kRepos4User}}, kRepoCells},
      {{"user", "starred-repos", "u"}, {{"/users/u/stared-repos", kRepos4User}}, kRepoCells},
      {{"user", "followers", "u"},
       {{"/users/u/followers", R"([{"username":"u1","nickname":"n2","is_following":true}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"FOLLOWING", "✓"}}},
      {{"user", "following", "u"},
       {{"/users/u/following", R"([{"username":"u1","nickname":"n2","is_following":false}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"FOLLOWING", "✗"}}},
      {{"repo", "stars", "g/r"},
       {{"/g/r/-/stars",
         R"({"users":[{"username":"u1","nickname":"n2","stared_at":")" + std::string(kOld) + R"("}]})"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"STARRED", kAgo}}},
      {{"workspace", "list"},
       {{"/workspace/list", R"({"list":[{"slug":"g/w1","branch":"b2","status":"s3","create_time":")" + t +
                                R"(","duration":61000}],"total":1})"}},
       {{"SLUG", "g/w1"}, {"BRANCH", "b2"}, {"STATUS", "s3"}, {"CREATED", kShownT}, {"DURATION", "1m"}}},
      {{"release", "list"},
       {{"/g/r/-/releases", R"([{"name":"n1","tag_name":"v2","prerelease":true,"assets":[{"size":1024},{"size":2048}],)"
                            R"("published_at":")" +
                                t + R"("}])"}},
       {{"NAME", "n1"},
        {"TAG", "v2"},
        {"TYPE", "Pre release"},
        {"ASSETS", "2"},
        {"SIZE", "3.0 KB"},
        {"PUBLISHED", kShownT}}},
      {{"label", "list"},
       {{"/g/r/-/labels", R"([{"name":"l1","color":"c2","description":"d3"}])"}},
       {{"NAME", "l1"}, {"COLOR", "c2"}, {"DESCRIPTION", "d3"}}},
      {{"--repo", "g/r", "repo", "branch", "list"},
       {{"/g/r/-/git/branches", R"([{"name":"b1","locked":true,"protected":true}])"}},
       {{"NAME", "b1"}, {"LOCKED", "🔒"}, {"PROTECTED", "✓"}}},
      {{"--repo", "g/r", "repo", "tag", "list"},
       {{"/g/r/-/git/tags", R"([{"name":"t1","target_type":"k2","target":"0123456789abcdef"}])"}},
       {{"NAME", "t1"}, {"TYPE", "k2"}, {"TARGET", "0123456789ab"}}},
      {{"registry", "list", "-g", "grp"},
       {{"/grp/-/registries", R"([{"name":"n1","kind":"k2","pkg_count":3,"used_size":4096,"visibility_level":"Public",)"
                              R"("last_push_time":")" +
                                  t + R"("}])"}},
       {{"NAME", "n1"},
        {"TYPE", "k2"},
        {"PACKAGES", "3"},
        {"SIZE", "4.0 KB"},
        // VisibilityPublic, cut to the column's ten.
        {"VISIBILITY", "Visibil..."},
        {"LAST PUSH", "2024-05-06"}}},
      {{"mission", "list", "-g", "grp"},
       {{"/grp/-/missions",
         R"([{"name":"n1","path":"grp/m2","visibility_level":"Secret","pinned":true,"created_at":")" + t + R"("}])"}},
       {{"NAME", "n1"}, {"PATH", "grp/m2"}, {"VISIBILITY", "Visibil..."}, {"PINNED", "✓"}, {"CREATED", "2024-05-06"}}},
      {{"group", "list"},
       {{"/user/groups",
         R"([{"path":"p1","description":"d2","all_sub_repo_count":3,"all_member_count":4,"all_sub_group_count":5}])"}},
       {{"路径", "p1"}, {"描述", "d2"}, {"仓库", "3"}, {"成员", "4"}, {"子组织", "5"}}},
      {{"commit", "list"},
       {{"/g/r/-/git/commits", R"([{"sha":"0123456789","author":{"nickname":"a2","username":"wrong"},)"
                               R"("commit":{"committer":{"date":")" +
                                   t + R"("},"message":"m3\nbody"}}])"}},
       {{"SHA", "0123456"}, {"AUTHOR", "a2"}, {"DATE", kShownT}, {"MESSAGE", "m3"}}},
      {{"--repo", "g/r", "repo", "member", "list"},
       {{"/g/r/-/members",
         R"([{"username":"u1","nickname":"n2","access_level":"Master","email":"e3@x","join_time":")" + t + R"("}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"ROLE", "Master"}, {"EMAIL", "e3@x"}, {"JOINED", "2024-05-06"}}},
      {{"--repo", "g/r", "repo", "file", "ls"},
       {{"/g/r/-/git/contents", R"({"type":"tree","entries":[{"type":"k1","name":"n2","sha":"0123456789abcdef"}]})"}},
       {{"TYPE", "k1"}, {"NAME", "n2"}, {"SHA", "01234567"}}},
      {{"--repo", "g/r", "repo", "code-issue", "list"},
       {{"/g/r/-/code/issues",
         R"({"list":[{"id":"i1","risk_level":"r2","rule":"u3","file_path":"f4","line_no":5,"author_name":"a6"}]})"}},
       {{"ID", "i1"}, {"RISK", "r2"}, {"RULE", "u3"}, {"FILE:LINE", "f4:5"}, {"AUTHOR", "a6"}}},
      {{"--repo", "g/r", "issue", "list"},
       {{"/g/r/-/issues", kIssue}},
       {{"ID", "#7"}, {"TITLE", "t1"}, {"LABELS", "l2, l3"}, {"UPDATED", kAgo}}},
      {{"--repo", "g/r", "issue", "list", "-s", "closed", "-w"},
       {{"/g/r/-/issues", kIssue}},
       {{"ID", "#7"},
        {"TITLE", "t1"},
        {"LABELS", "l2, l3"},
        {"PRIORITY", "p4"},
        {"AUTHOR", "a5"},
        {"UPDATED", kAgo},
        {"CLOSED", kOlderAgo},
        {"STALE", kDaysSinceOld}}},
      {{"--repo", "g/r", "issue", "assignees", "list", "5"},
       {{"/g/r/-/issues/5/assignees", R"([{"username":"u1","nickname":"n2","email":"e3"}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"EMAIL", "e3"}}},
      {{"--repo", "g/r", "pr", "assignees", "list", "5"},
       {{"/g/r/-/pulls/5/assignees", R"([{"username":"u1","nickname":"n2","email":"e3"}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"EMAIL", "e3"}}},
      {{"--repo", "g/r", "pr", "labels", "list", "5"},
       {{"/g/r/-/pulls/5/labels", R"([{"name":"l1","color":"c2","description":"d3"}])"}},
       {{"NAME", "l1"}, {"COLOR", "c2"}, {"DESCRIPTION", "d3"}}},
      {{"--repo", "g/r", "pr", "list", "--author", "bob"},
       {{"/g/r/-/pulls", R"([{"number":"7","title":"t1","state":"s2","labels":[{"name":"l3"}],"last_acted_at":")" +
                             std::string(kOld) + R"("}])"}},
       {{"NUMBER", "#7"}, {"TITLE", "t1"}, {"STATE", "s2"}, {"LABELS", "l3"}, {"UPDATED", kAgo}}},
      {{"gpg-key", "list"},
       {{"/user/gpg-keys", R"([{"id":"i1","key_id":"k2","name":"n3","emails":[{"email":"e4","verified":true}],)"
                           R"("expired_at":"9999-12-31T00:00:00Z","subkeys":[{},{},{},{},{}]}])"}},
       {{"ID", "i1"}, {"KEY ID", "k2"}, {"NAME", "n3"}, {"EMAILS", "e4 (✓)"}, {"EXPIRES", "Never"}, {"SUBKEYS", "5"}}},
      {{"--repo", "g/r", "build", "list"},
       {{"/g/r/-/build/logs",
         R"({"data":[{"sn":"s1","status":"st2","event":"e3","sourceRef":"b4","duration":65000,"createTime":"c5"}]})"}},
       {{"SN", "s1"}, {"STATUS", "st2"}, {"EVENT", "e3"}, {"BRANCH", "b4"}, {"DURATION", "1m 05s"}, {"CREATED", "c5"}}},
      {{"registry", "package", "list", "docker", "-r", "g/r"},
       {{"/g/r/-/packages", R"([{"name":"n1","count":2,"pull_count":3,"recent_pull_count":4}])"}},
       {{"NAME", "n1"}, {"TAGS", "2"}, {"PULLS", "3"}, {"RECENT", "4"}, {"LAST PUSH", "-"}}},
      // Headers two columns wide per character.
      {{"--repo", "g/r", "repo", "asset", "list"},
       {{"/g/r/-/list-assets", R"([{"id":"i1","record_type":"slug_file","size_in_byte":5120,"path":"p3"}])"}},
       {{"ID", "i1"}, {"类型", "AssetSlugFile"}, {"大小", "5.0 KB"}, {"路径", "p3"}}},
      {{"repo", "pin", "list", "org"},
       {{"/org/-/pinned-repos",
         R"([{"path":"org/p1","description":"d2","star_count":3,"languages":{"language":"L4"}}])"}},
       {{"REPO", "org/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "3"}, {"LANG", "L4"}}},
      {{"mission", "view", "list", "grp/m"},
       {{"/grp/m/-/mission/view-list", R"([{"id":"i1","name":"n2"}])"}},
       {{"ID", "i1"}, {"NAME", "n2"}, {"TYPE", ""}}},
      {{"group", "member", "list", "grp"},
       {{"/grp/-/members", R"([{"username":"u1","nickname":"n2","access_level":"Developer","email":"e3@x",)"
                           R"("join_time":")" +
                               t + R"("}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"ROLE", "Developer"}, {"EMAIL", "e3@x"}, {"JOINED", "2024-05-06"}}},
      {{"group", "member", "inherited", "grp/sub"},
       {{"/grp/sub/-/inherit-members",
         R"([{"inherit_path":"grp","users":[{"username":"u1","nickname":"n2","access_level":"Guest"}]}])"}},
       {{"INHERIT FROM", "grp"}, {"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"ROLE", "Guest"}}},
      {{"group", "member", "access", "grp", "u"},
       {{"/grp/-/members/u/access-level", R"([{"path":"grp/p1","access_level":"Reporter"}])"}},
       {{"PATH", "grp/p1"}, {"ACCESS LEVEL", "Reporter"}}},
      {{"group", "collaborator", "list", "grp"},
       {{"/grp/-/outside-collaborators", R"([{"username":"u1","nickname":"n2","access_level":"Master","email":"e3",)"
                                         R"("created_at":"2000-01-01T00:00:00Z","join_time":")" +
                                             t + R"("}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"ROLE", "Master"}, {"EMAIL", "e3"}, {"JOINED", "2024-05-06"}}},
      {{"mission", "fields", "grp/m"},
       {{"/grp/m/-/mission-resource/fields", R"([{"name":"f1","interaction_type":"checkbox",)"
                                             R"("operators":["equals","not_equals"],"value":[1,2,3]}])"}},
       {{"FIELD", "f1"}, {"INTERACTION", "checkbox"}, {"OPERATORS", "equals,not_equals"}, {"OPTIONS", "3"}}},
      {{"mission", "resources", "grp/m"},
       {{"POST /grp/m/-/mission-resource/resources",
         R"({"issues":[{"number":"2","repo_slug":"g/r3","title":"t4","state":"s5","id":"wrong"}]})"}},
       {{"TYPE", "issue"}, {"NUMBER", "2"}, {"REPOSITORY", "g/r3"}, {"TITLE", "t4"}, {"STATE", "s5"}}},
      {{"mission", "resources", "grp/m", "--type", "pulls"},
       {{"POST /grp/m/-/mission-resource/resources",
         R"({"pull_requests":[{"number":"2","repo_slug":"g/r3","title":"t4","state":"s5"}]})"}},
       {{"TYPE", "pull_request"}, {"NUMBER", "2"}, {"REPOSITORY", "g/r3"}, {"TITLE", "t4"}, {"STATE", "s5"}}},
      {{"--repo", "g/r", "commit", "status", "main"},
       {{"/g/r/-/git/commit-statuses/main",
         R"([{"state":"s1","context":"c2","created_at":"2000-01-01T00:00:00Z","updated_at":")" + t +
             R"(","description":"d4","target_url":"wrong"}])"}},
       {{"STATE", "s1"}, {"CONTEXT", "c2"}, {"UPDATED", kShownT}, {"DESCRIPTION", "d4"}}},
      {{"--repo", "g/r", "pr", "checks", "5"},
       {{"/g/r/-/pulls/5/commit-statuses",
         R"({"sha":"abc","state":"s0","statuses":[{"state":"s1","context":"c2","description":"d3",)"
         R"("target_url":"u4"}]})"}},
       {{"STATE", "s1"}, {"CONTEXT", "c2"}, {"DESC", "d3"}, {"URL", "u4"}}},
      {{"--repo", "g/r", "issue", "activity", "7"},
       {{"/g/r/-/issues/7/activities", R"([{"type":"t2","submitted_at":")" + std::string(kOld) +
                                           R"(","actor":{"username":"a1"},"payload":{"body":"b3"}}])"}},
       {{"TIME", kAgo}, {"ACTOR", "a1"}, {"TYPE", "t2"}, {"DETAIL", R"({"body":"b3"})"}}},
      {{"--repo", "g/r", "commit", "annotation", "list", kSha},
       {{"/g/r/-/git/commit-annotations/" + std::string(kSha), R"([{"key":"k1","value":"v2","meta":{"m":"wrong"}}])"}},
       {{"KEY", "k1"}, {"VALUE", "v2"}}},
      {{"--repo", "g/r", "asset", "stats"},
       {{"/g/r/-/git/commits", R"([{"sha":")" + std::string(kSha) + R"("}])"},
        {"/g/r/-/git/commit-assets/" + std::string(kSha),
         R"([{"name":"n1","size_in_byte":2048,"created_at":")" + t + R"(","updated_at":"2000-01-01T00:00:00Z"}])"}},
       {{"SHA", std::string(kSha).substr(0, 12)}, {"ASSET NAME", "n1"}, {"SIZE", "2.0 KB"}, {"CREATED", kShownT}}},
      // A release without assets is left out.
      {{"--repo", "g/r", "release", "asset-stats"},
       {{"/g/r/-/releases", R"([{"name":"none","tag_name":"v0","assets":[]},)"
                            R"({"name":"n1","tag_name":"v2","assets":[{"size":1024},{"size":2048}],"published_at":")" +
                                t + R"(","created_at":"2000-01-01T00:00:00Z"}])"}},
       {{"Name", "n1"}, {"TAG NAME", "v2"}, {"ASSET SIZE", "3.0 KB"}, {"PUBLISHED", kShownT}}},
      {{"repo", "fork", "g/r"},
       {{"/g/r/-/forks", R"({"fork_tree_count":1,"forks":[{"path":"u/p1","username":"u2","nickname":"wrong",)"
                         R"("fork_count":3,"created_at":")" +
                             t + R"("}]})"}},
       {{"仓库路径", "u/p1"}, {"用户", "u2"}, {"Fork 数", "3"}, {"创建时间", "2024-05-06"}}},
      // Pushes for the masters only, forced pushes for everybody.
      {{"repo", "settings", "branch-protection", "list", "g/r"},
       {{"/g/r/-/settings/branch-protections",
         R"([{"id":"i1","rule":"r2","allow_pushes":false,"allow_master_pushes":true,"allow_force_pushes":true,)"
         R"("allow_master_force_pushes":false,"required_pull_request_reviews":true,"required_approved_review_count":3,)"
         R"("required_status_checks":true}])"}},
       {{"ID", "i1"},
        {"规则", "r2"},
        {"推送", "管理员"},
        {"强推", "所有人"},
        {"PR评审", "✓ (3人)"},
        {"状态检查", "✓"}}},
      {{"--repo", "g/r", "issue", "properties", "get", "5"},
       {{"/g/r/-/issues/5/property", R"([{"key":"k1","name":"n2","type":"t3","value":"v4"}])"}},
       {{"KEY", "k1"}, {"NAME", "n2"}, {"TYPE", "t3"}, {"VALUE", "v4"}}},
      {{"--repo", "g/r", "issue", "properties", "list"},
       {{"/g/r/-/property", R"([{"key":"k1","name":"n2","type":"t3","visible":true}])"}},
       {{"KEY", "k1"}, {"NAME", "n2"}, {"TYPE", "t3"}, {"VISIBLE", "true"}}},
      {{"--repo", "g/r", "issue", "properties", "list", "--invisible"},
       {{"/g/r/-/property/invisible", R"([{"key":"k1","name":"n2","type":"t3","visible":false}])"}},
       {{"KEY", "k1"}, {"NAME", "n2"}, {"TYPE", "t3"}, {"VISIBLE", "false"}}},
      {{"issue", "mine", "-g", "-f", "created"},
       {{"/user/issues", R"([{"repo":{"path":"g/p1"},"number":"2","title":"t3","labels":[{"name":"l4"}],)"
                         R"("created_at":"2000-01-01T00:00:00Z","last_acted_at":")" +
                             std::string(kOld) + R"("}])"}},
       {{"REPO", "g/p1"}, {"ID", "#2"}, {"TITLE", "t3"}, {"LABELS", "l4"}, {"UPDATED", kAgo}}},
      // The rankings: the position, then the entry's own fields.
      {{"repo", "rank", "daily"},
       {{"/ranks/repo/daily", kRank}},
       {{"RANK", "1"}, {"PATH", "g/p1"}, {"STARS", "2"}, {"+STARS", "3"}, {"FORKS", "4"}, {"LANG", "L5"}}},
      {{"repo", "rank", "weekly"},
       {{"/ranks/repo/weekly", kRank}},
       {{"RANK", "1"}, {"PATH", "g/p1"}, {"STARS", "2"}, {"+STARS", "3"}, {"FORKS", "4"}, {"LANG", "L5"}}},
      {{"repo", "rank", "monthly"},
       {{"/ranks/repo/monthly", kRank}},
       {{"RANK", "1"}, {"PATH", "g/p1"}, {"STARS", "2"}, {"+STARS", "3"}, {"FORKS", "4"}, {"LANG", "L5"}}},
      {{"repo", "rank", "annual"},
       {{"/ranks/repo/annual", kRank}},
       {{"RANK", "1"}, {"PATH", "g/p1"}, {"STARS", "2"}, {"+STARS", "3"}, {"FORKS", "4"}, {"LANG", "L5"}}},
      // The NPC lists: PIPELINE is the build number, not the pipeline id.
      {{"--repo", "g/r", "npc", "prs"},
       {{"/g/r/-/npc-observability/prs", R"({"items":[{"create_time":")" + t +
                                             R"(","npc_name":"n1","npc_slug":"wrong","iid":2,"state":"s3",)"
                                             R"("sha":"0123456789","pipeline_id":"wrong","sn":"b4"}]})"}},
       {{"TIME", kShownT}, {"NPC", "n1"}, {"PR", "#2"}, {"STATE", "s3"}, {"SHA", "0123456"}, {"PIPELINE", "b4"}}},
      {{"--repo", "g/r", "npc", "actions"},
       {{"/g/r/-/npc-observability/actions", R"({"items":[{"create_time":")" + t +
                                                 R"(","npc_slug":"s1","event":"e2","trigger_username":"u3",)"
                                                 R"("status":2,"iid":4,"sn":"wrong"}]})"}},
       {{"TIME", kShownT}, {"NPC", "s1"}, {"EVENT", "e2"}, {"TRIGGER", "u3"}, {"STATUS", "failed"}, {"IID", "#4"}}},
      {{"--repo", "g/r", "npc", "commits"},
       {{"/g/r/-/npc-observability/commits",
         R"({"items":[{"create_time":")" + t +
             R"(","npc_name":"n1","ref":"r2","sha":"0123456789",)"
             R"("before_sha":"wrong","commits_count":3,"pipeline_id":"wrong","sn":"b4"}]})"}},
       {{"TIME", kShownT}, {"NPC", "n1"}, {"REF", "r2"}, {"SHA", "0123456"}, {"COMMITS", "3"}, {"PIPELINE", "b4"}}},
      {{"npc", "search", "kw"},
       {{"/search/npc", R"([{"slug":"g/p1","name":"n2","slogan":"s3","built_count":4,)"
                        R"("pull_request_created_count":5,"pull_request_merged_count":6,"score":0.5}])"}},
       {{"REPOSITORY", "g/p1"},
        {"ROLE", "n2"},
        {"DESCRIPTION", "s3"},
        {"BUILDS", "4"},
        {"PRS", "5"},
        {"MERGED", "6"},
        {"SCORE", "0.500"}}},
      // The position, then the user's own fields; a header two columns wide (⭐).
      {{"repo", "contributors", "top", "g/r"},
       {{"/g/r/-/top-activity-users",
         R"([{"username":"u1","nickname":"n2","repo_count":3,"public_repo_count":99,"stars_count":4}])"}},
       {{"#", "1"}, {"用户名", "u1"}, {"昵称", "n2"}, {"仓库数", "3"}, {"⭐", "4"}}},
      // Added and deleted lines are the sums over the weeks.
      {{"repo", "contributors", "trend", "g/r"},
       {{"/g/r/-/contributor/trend",
         R"({"user_total":1,"users_data":[{"author":{"user_name":"u1","email":"wrong"},"commit_count":2,)"
         R"("weeks":[{"a":3,"d":4,"c":90},{"a":5,"d":6,"c":90}]}]})"}},
       {{"用户", "u1"}, {"提交数", "2"}, {"新增行", "+8"}, {"删除行", "-10"}}},
  };
}

TEST_F(Columns, EveryColumnShowsItsOwnField) {
  // Tables may be fitted to the terminal width, so a generous one is set to keep the cells from
  // being shortened for lack of room. Columns with a limit of their own are still cut, as
  // VISIBILITY is.
  ScopedEnv wide("COLUMNS", "400");
  for (const auto& c : cases()) {
    // The cases share the same check lines, so the command is added to each failure message to
    // tell them apart.
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Each case gets a platform of its own. Several cases answer the same path with different
    // bodies, "/g/r/-/pulls" or "/g/r/-/issues" among the paths in use, and a shared one would
    // carry routes from one case into the next. The routes must be in place before the command
    // runs.
    FakePlatform platform;
    serve(platform, c.routes);
    auto r = run_handler(c.args, platform);
    // This ASSERT stands in the test body, so a command that fails ends the whole loop and the
    // later cases are not run. A wrong cell, by contrast, is reported by expect_columns and the
    // loop goes on.
    ASSERT_EQ(r.exit, 0) << r.err;
    expect_columns(c, r.out);
  }
}

// The personal pull-request list: the ones the user opened (ME->), then the
// ones awaiting the user's review, a pull request in both marked ME->ME.
TEST_F(Columns, PersonalPullListShowsEachRowsRelation) {
  ScopedEnv wide("COLUMNS", "400");
  // The user name in this answer is what the list requests filter by: the handler below looks for
  // authors=me and reviewers=me.
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"n","email":"e"})"});
  // The number goes into each field except the time, so a cell taken from another row is
  // recognised at once: row 2 must read #2, t2, s2 and l2 throughout.
  const auto pull = [](int n) {
    return R"({"number":")" + std::to_string(n) + R"(","title":"t)" + std::to_string(n) + R"(","state":"s)" +
           std::to_string(n) + R"(","labels":[{"name":"l)" + std::to_string(n) + R"("}],"last_acted_at":")" + kOld +
           R"("})";
  };
  // Both lists come from the same path and differ only in the query, so a fixed reply would not
  // do. Pull request 2 is in both answers, which is how the merged ME->ME row comes about.
  fake.on("GET", "/g/r/-/pulls", [&](const RecordedRequest& q) {
    if (q.query.find("authors=me") != std::string::npos) return Reply{.body = "[" + pull(1) + "," + pull(2) + "]"};
    if (q.query.find("reviewers=me") != std::string::npos) return Reply{.body = "[" + pull(2) + "," + pull(3) + "]"};
    // A request with neither filter is answered with status 400 and not with an empty list, so a
    // dropped or misspelt filter is not mistaken for a user without pull requests.
    return Reply{.status = 400, .body = "{}"};
  });
  auto r = run({"--repo", "g/r", "pr", "list"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  // One header and three rows, though the two answers hold four entries: number 2 must appear
  // once. This is an EXPECT because expect_block checks for itself that there are enough lines to
  // read.
  EXPECT_EQ(lines.size(), 4u) << r.out;
  expect_block(lines, 0, {"NUMBER", "TITLE", "STATE", "LABELS", "UPDATED", "RELATION"},
               {{"#1", "t1", "s1", "l1", kAgo, "ME->"},
                {"#2", "t2", "s2", "l2", kAgo, "ME->ME"},
                {"#3", "t3", "s3", "l3", kAgo, "->ME"}},
               r.out);
}

// The local `issue mine`: the issues assigned to the user (->ME), then the
// ones the user opened, one in both marked ME->ME; then the group's feedback
// repository in a table of its own.
TEST_F(Columns, LocalIssueMineShowsEachRowsRelation) {
  ScopedEnv wide("COLUMNS", "400");
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"n","email":"e"})"});
  // Only the number varies here, since these tables have just the ID, the title and the relation
  // in the TYPE column.
  const auto issue = [](const std::string& n) {
    return R"({"number":")" + n + R"(","title":"t)" + n + R"(","state":"open"})";
  };
  // Here the assigned issues are listed first, so 1 and 2 come from the first answer and 3 is
  // added from the second. Issue 2 is in both and keeps its earlier place while its relation
  // becomes ME->ME.
  fake.on("GET", "/g/r/-/issues", [&](const RecordedRequest& q) {
    if (q.query.find("assignees=me") != std::string::npos)
      return Reply{.body = "[" + issue("1") + "," + issue("2") + "]"};
    if (q.query.find("authors=me") != std::string::npos)
      return Reply{.body = "[" + issue("2") + "," + issue("3") + "]"};
    return Reply{.status = 400, .body = "{}"};
  });
  // The repository g/feedback lies in the same group as g/r. Its single issue has the number 9,
  // which the other answers do not use, so it cannot be confused with a row of the first table.
  fake.on("GET", "/g/feedback/-/issues", Reply{.body = "[" + issue("9") + "]"});
  auto r = run({"--repo", "g/r", "issue", "mine"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  EXPECT_EQ(lines.size(), 6u) << r.out;
  expect_block(lines, 0, {"ID", "TITLE", "TYPE"}, {{"#1", "t1", "->ME"}, {"#2", "t2", "ME->ME"}, {"#3", "t3", "ME->"}},
               r.out);
  // The ID carries the repository name, "feedback#9" instead of "#9", because the issue is not
  // from the repository the command was given.
  expect_block(lines, 4, {"ID", "TITLE", "TYPE"}, {{"feedback#9", "t9", "->ME"}}, r.out);
}

// The security overview of a registry tag: a titled table per kind of scan.
TEST_F(Columns, RegistryTagSecurityShowsEachCounterInItsColumn) {
  ScopedEnv wide("COLUMNS", "400");
  // The counters run from 1 to 9 across the whole answer, so a number names its field whichever
  // table it turns up in. The TOTAL of the second table is the field `open`, 1, and not the sum of
  // the four levels, which would be 14. The licence part has no `enable`, and the first part has
  // no component count; both are shown as "-".
  fake.on(
      "GET", "/org/reg/-/sca-artifact-scan/docker/app/-/tag/v1/security/overview",
      Reply{.body = R"({"artifact_sbom":{"enable":true},)"
                    R"("artifact_vulnerability":{"enable":false,"open":1,"critical_vul_open_cnt":2,)"
                    R"("high_vul_open_cnt":3,"medium_vul_open_cnt":4,"low_vul_open_cnt":5},)"
                    R"("artifact_license":{"high_risk_cnt":6,"medium_risk_cnt":7,"low_risk_cnt":8,"na_risk_cnt":9}})"});
  auto r = run({"registry", "tag", "security", "docker", "app", "v1", "-r", "org/reg"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Checked with ASSERT because the lines are then read by number. The layout is title, header and
  // row for each scan, with a blank line between scans: titles at 0, 4 and 8, headers at 1, 5 and
  // 9, blanks at 3 and 7.
  ASSERT_EQ(lines.size(), 11u) << r.out;
  EXPECT_EQ(lines[0], "SBOM:");
  expect_block(lines, 1, {"STATUS", "COMPONENTS"}, {{"已启用", "-"}}, r.out);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "漏洞:");
  expect_block(lines, 5, {"STATUS", "TOTAL", "CRITICAL", "HIGH", "MEDIUM", "LOW"},
               {{"未启用", "1", "2", "3", "4", "5"}}, r.out);
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "许可证:");
  expect_block(lines, 9, {"STATUS", "HIGH", "MEDIUM", "LOW", "UNKNOWN"}, {{"-", "6", "7", "8", "9"}}, r.out);
}

// The built-in dependency list: every row's columns against the same entry of
// the JSON list, and every summary row against the JSON counts.
TEST_F(Columns, LicensesShowEachDependencysOwnFields) {
  ScopedEnv wide("COLUMNS", "400");
  // Gives the text that the table shows for a JSON field. A field that is absent (a null pointer)
  // or not a string becomes "-", so the expected rows can be built without a special case for
  // incomplete entries.
  const auto text_of = [](const json::Value* v) { return v && v->is_string() ? v->as_string() : std::string("-"); };
  // The same list is asked for twice, as a table and as JSON, and the JSON supplies the expected
  // rows. The test therefore holds no dependency names and needs no change when the list grows;
  // what it proves is that the two forms agree entry by entry.
  auto r = run({"licenses"});
  auto j = run({"licenses", "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(j.exit, 0) << j.err;
  const auto deps = json::parse(j.out);
  // Must come before as_array is used. The row count is then compared with the array's length plus
  // one for the header.
  ASSERT_TRUE(deps.is_array());
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), deps.as_array().size() + 1) << r.out;
  // An empty list would make the two forms agree without a single cell being compared. With two or
  // more entries, the order of the rows is tested too.
  ASSERT_GE(deps.as_array().size(), 2u);
  std::vector<std::vector<std::string>> rows;
  for (const auto& d : deps.as_array()) {
    // Name and Version are of fixed width (32, 12): a wider text is cut. The
    // JSON has it whole.
    const auto fit = [](const std::string& t, std::size_t w) {
      // A text exactly as wide as its column is left whole; only a wider one is shortened. The cut
      // uses the program's own helper, so the expected text gets the same ending as the table's,
      // and widths are display columns, not bytes.
      return util::display_width(t) <= w ? t : util::truncate_to_width(t, w);
    };
    // The licence is the last column and is expected in full, whatever its length.
    rows.push_back({fit(text_of(d.find("name")), 32), fit(text_of(d.find("version")), 12), text_of(d.find("license"))});
  }
  expect_block(lines, 0, {"Name", "Version", "License"}, rows, r.out);

  // The second half does the same for the summary: the JSON form is an object of licence and
  // count, and the table is expected to hold the same pairs in sorted order.
  auto sum = run({"licenses", "--summary"});
  auto sj = run({"licenses", "--summary", "--json"});
  ASSERT_EQ(sum.exit, 0) << sum.err;
  ASSERT_EQ(sj.exit, 0) << sj.err;
  const auto counts = json::parse(sj.out);
  ASSERT_TRUE(counts.is_object());
  std::vector<std::pair<std::string, std::uint64_t>> want;
  // A JSON number may be held as unsigned or signed, so the matching accessor is chosen before the
  // value is stored as unsigned. The pairs are copied into a vector because an object's own order
  // is not the order the table uses.
  for (const auto& [lic, n] : counts.as_object()) want.emplace_back(lic, n.is_uint() ? n.as_uint() : n.as_int());
  // The largest count first, equal counts by name.
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
    // Counts are compared downwards and names upwards. With A at 5, B at 7 and C at 5, the order
    // is B, A, C. As names are distinct keys, no two pairs tie and the result does not depend on
    // how the JSON was ordered.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::vector<std::string>> summary;
  for (const auto& [lic, n] : want) summary.push_back({lic, std::to_string(n)});
  const auto slines = lines_of(sum.out);
  // The count is checked as well because expect_block tolerates further lines, and a licence
  // listed twice or a closing total would go unnoticed there.
  EXPECT_EQ(slines.size(), summary.size() + 1) << sum.out;
  expect_block(slines, 0, {"License", "数量"}, summary, sum.out);
}

// Tables in which the rows are fixed kinds or results of sorting and grouping, so the whole table
// is stated and not only its first row. The numbers in an answer are chosen so that a cell fed
// from a neighbouring field, or a sum with a part missing, gives a different text.
std::vector<TableCase> table_cases() {
  // Units are converted on the way: 3600 seconds are "1.00 核时", 1000 thousandths "1.00 Credit",
  // 1024 bytes "1.0 KB". In the calendar, January has two days, one key written with dashes and
  // one without, and 2 + 0.5 makes 2.5. In the security table the vulnerability counts are powers
  // of two, so each choice of levels has its own sum: 1+2+4+8 = 15 open and 16+32+64+128 = 240
  // ignored, where the `open` field would say 99. A second annotation of the same commit leaves
  // COMMIT empty.
  return {
      {{"group", "quota", "grp"},
       {{"/grp/-/charge/special-amount",
         R"({"compute_build_corehour":1,"compute_build_desc":"d1","compute_build_expire":"x1",)"
         R"("compute_build_gpu_corehour":2,"compute_build_gpu_desc":"d2","compute_build_gpu_expire":"x2",)"
         R"("compute_develop_corehour":3,"compute_develop_desc":"d3","compute_develop_expire":"x3",)"
         R"("compute_develop_gpu_corehour":4,"compute_develop_gpu_desc":"d4","compute_develop_gpu_expire":"x4",)"
         R"("storage_git_gib":5,"storage_git_desc":"d5","storage_git_expire":"x5",)"
         R"("storage_object_gib":6,"storage_object_desc":"d6","storage_object_expire":"x6",)"
         R"("credit":7,"credit_desc":"d7","credit_expire":"x7"})"}},
       {"资源类型", "额度", "说明", "过期时间"},
       {{"构建算力", "1 核时", "d1", "x1"},
        {"构建 GPU 算力", "2 核时", "d2", "x2"},
        {"开发算力", "3 核时", "d3", "x3"},
        {"开发 GPU 算力", "4 核时", "d4", "x4"},
        {"Git 存储", "5 GiB", "d5", "x5"},
        {"对象存储", "6 GiB", "d6", "x6"}}},
      {{"group", "quota", "grp", "--monthly"},
       {{"/grp/-/charge/quota",
         R"({"git_in_byte":{"total":1024,"free":2048},"object_in_byte":{"total":3072,"free":4096},)"
         R"("ci_in_sec":{"total":3600,"free":7200},"ci_gpu_in_sec":{"total":10800,"free":14400},)"
         R"("dev_in_sec":{"total":18000,"free":21600},"dev_gpu_in_sec":{"total":25200,"free":28800},)"
         R"("credit_in_milli":{"total":1000,"free":2000}})"}},
       {"资源类型", "总额度", "免费额度"},
       {{"Git 存储", "1.0 KB", "2.0 KB"},
        {"对象存储", "3.0 KB", "4.0 KB"},
        {"构建算力", "1.00 核时", "2.00 核时"},
        {"构建 GPU 算力", "3.00 核时", "4.00 核时"},
        {"开发算力", "5.00 核时", "6.00 核时"},
        {"开发 GPU 算力", "7.00 核时", "8.00 核时"},
        {"Credit", "1.00 Credit", "2.00 Credit"}}},
      {{"group", "volume", "grp"},
       {{"/grp/-/charge/volume",
         R"({"git_in_byte":1024,"object_in_byte":2048,"ci_in_sec":3600,"freeze_ci_in_sec":7200,)"
         R"("ci_gpu_in_sec":10800,"freeze_ci_gpu_in_sec":14400,"dev_in_sec":18000,"freeze_dev_in_sec":21600,)"
         R"("dev_gpu_in_sec":25200,"freeze_dev_gpu_in_sec":28800,"credit_in_milli":1000,"freeze_credit_in_milli":2000})"}},
       {"资源类型", "已使用", "冻结"},
       {{"Git 存储", "1.0 KB", "-"},
        {"对象存储", "2.0 KB", "-"},
        {"构建算力", "1.00 核时", "2.00 核时"},
        {"构建 GPU 算力", "3.00 核时", "4.00 核时"},
        {"开发算力", "5.00 核时", "6.00 核时"},
        {"开发 GPU 算力", "7.00 核时", "8.00 核时"},
        {"Credit", "1.00 Credit", "2.00 Credit"}}},
      // The months in order, each with its active days and points; a day of
      // no score counts for its month but not as active; then the totals.
      {{"user", "calendar", "u", "--year", "2024"},
       {{"/users/u/calendar", R"({"20240301":{"score":0},"20240105":{"score":2},"2024-01-09":{"score":0.5},)"
                              R"("20240210":{"score":3,"commit_count":99}})"}},
       {"月份", "活跃天数", "活跃点总数"},
       {{"2024-01", "2", "2.5"}, {"2024-02", "1", "3"}, {"2024-03", "0", "0"}, {"总计", "3", "5.5"}}},
      // Each kind's open count is the sum of its levels; the sensitive kind has no critical level.
      {{"repo", "security", "g/r"},
       {{"/g/r/-/security/overview",
         R"({"code_sensitive":{"enable":true,"high_count":1,"medium_count":2,"low_count":4,"ignored":8,"open":99},)"
         R"("code_vulnerability":{"enable":false,"critical_vul_open_cnt":1,"high_vul_open_cnt":2,)"
         R"("medium_vul_open_cnt":4,"low_vul_open_cnt":8,"critical_vul_ignore_cnt":16,"high_vul_ignore_cnt":32,)"
         R"("medium_vul_ignore_cnt":64,"low_vul_ignore_cnt":128,"open":99},)"
         R"("code_issue":{"enable":true,"critical_count":3,"high_count":5,"medium_count":7,"low_count":9,)"
         R"("critical_ignore_count":10,"high_ignore_count":20,"medium_ignore_count":30,"low_ignore_count":40}})"}},
       {"扫描类型", "状态", "开启", "忽略", "严重", "高", "中", "低"},
       {{"敏感信息", "已启用", "7", "8", "0", "1", "2", "4"},
        {"代码漏洞", "未启用", "15", "240", "1", "2", "4", "8"},
        {"代码问题", "已启用", "24", "100", "3", "5", "7", "9"}}},
      // The annotations of each commit asked, in the order asked; one without any says so.
      {{"--repo", "g/r", "commit", "annotation", "list", "--batch",
        std::string(kSha) + ",ffffffffffffffffffffffffffffffffffffffff"},
       {{"POST /g/r/-/git/commit-annotations-in-batch",
         R"([{"commit_hash":")" + std::string(kSha) +
             R"(","annotations":[{"key":"k1","value":"v1"},{"key":"k2","value":"v2"}]}])"}},
       {"COMMIT", "KEY", "VALUE"},
       {{"0123456", "k1", "v1"}, {"", "k2", "v2"}, {"fffffff", "(无)", ""}}},
      // Largest first, whatever the order of the answer.
      {{"group", "volume", "grp", "--repos"},
       {{"/grp/-/charge/repos-volume", R"([{"slug":"grp/small","volume":"1024","is_deleted":true},)"
                                       R"({"slug":"grp/big","volume":"4096","is_deleted":false}])"}},
       {"仓库", "Git 用量", "状态"},
       {{"grp/big", "4.0 KB", "正常"}, {"grp/small", "1.0 KB", "已删除"}}},
  };
}

// Works like EveryColumnShowsItsOwnField, with a fresh platform for each case, but goes through
// expect_table, so the number of rows and their order count too.
TEST_F(Columns, EveryRowOfAKindTableShowsItsOwnFields) {
  ScopedEnv wide("COLUMNS", "400");
  for (const auto& c : table_cases()) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FakePlatform platform;
    serve(platform, c.routes);
    auto r = run_handler(c.args, platform);
    ASSERT_EQ(r.exit, 0) << r.err;
    expect_table(c, r.out);
  }
}

// The settings of a group: each switch on by itself says yes on its own row
// only, so that two rows fed each other's switch fail.
TEST_F(Columns, GroupSettingsShowEachSwitchOnItsOwnRow) {
  ScopedEnv wide("COLUMNS", "400");
  // Pairs each field of the answer with the label of its row. The order here does not matter: rows
  // are found by label, and each pair gets a run of its own.
  const std::vector<std::pair<std::string, std::string>> switches = {
      {"hide_members", "隐藏成员"},
      {"hide_sub_groups", "隐藏子组织"},
      {"group_protection", "组织保护"},
      {"show_private_repo_watermark", "私有仓库水印"},
      {"can_show_members", "可显示成员（上级）"},
      {"can_show_sub_groups", "可显示子组织（上级）"},
  };
  // Kept outside the loop because it is compared across runs. The first switch sets it and the
  // later ones must show the same word, so the test does not have to spell that word out.
  std::string yes;  // the word of a switch that is on, the same on every row
  for (const auto& [key, label] : switches) {
    SCOPED_TRACE(key);
    // The fields that begin with can_ are answered with the boolean true, the others with the
    // number 1, so both ways of saying "on" are tested.
    const bool flag = key.starts_with("can_");
    FakePlatform platform;
    // The answer names only the one switch under test. The other five are absent and must read as
    // off. The price limit and the three lists are the same in each run, which allows fixed
    // expectations for their rows.
    platform.on(
        "GET", "/grp/-/settings",
        Reply{.body = "{\"" + key + "\":" + (flag ? "true" : "1") +
                      R"(,"npc_price_limit":7,"values":"a,b","root_values":"c,d","email_verification":["e1","e2"]})"});
    auto r = run_handler({"group", "settings", "show", "grp"}, platform);
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto rows = view_rows(r.out);
    // Ten rows: the six switches and the price limit are among the first seven, in an order this
    // test does not fix, and the three lists are rows 7 to 9. The ASSERT comes first since the
    // rows are then read by index.
    ASSERT_EQ(rows.size(), 10u) << r.out;
    // Every switch row holds one of two words; the one switched on holds the other.
    std::string on;
    // Finds the word shown for the switch that was turned on. If no row has its label, `on` stays
    // empty and the next check ends the test, as the comparisons after it would mean nothing.
    for (std::size_t i = 0; i < 7; ++i)
      if (rows[i].first == label) on = rows[i].second;
    ASSERT_FALSE(on.empty()) << r.out;
    for (std::size_t i = 0; i < 7; ++i) {
      // This row is no switch and holds an amount, so it is checked for its own value and left out
      // of the comparison with `on`.
      if (rows[i].first == "NPC 价格上限") {
        EXPECT_EQ(rows[i].second, "7 毫元/百万 token");
        continue;
      }
      // With hide_members on, for example, the other five switch rows must not show its word. If
      // two rows read each other's field, the wrong one would hold it and fail here. If the word
      // for "on" were shown on all rows, this would fail as well.
      if (rows[i].first != label) EXPECT_NE(rows[i].second, on) << rows[i].first << "\n" << r.out;
    }
    if (yes.empty()) yes = on;
    EXPECT_EQ(on, yes) << r.out;
    // The lists reach the table joined by a comma and a blank, whether the answer holds an array,
    // as for the mail domains, or one string such as "a,b". These rows do not depend on the switch
    // and must be the same in each run.
    EXPECT_EQ(rows[7], (std::pair<std::string, std::string>{"邮箱验证", "e1, e2"}));
    EXPECT_EQ(rows[8], (std::pair<std::string, std::string>{"本组织配置", "a, b"}));
    EXPECT_EQ(rows[9], (std::pair<std::string, std::string>{"顶层组织配置", "c, d"}));
  }
}

// The updated time of a repository: shown only when its valid flag says
// true; an absent or null flag is no such word.
TEST_F(Columns, UpdatedShowsATimeOnlyWhenItIsMarkedValid) {
  ScopedEnv wide("COLUMNS", "400");
  // `json` is put into the answer as it stands, as the value of last_updated_at. A form that is a
  // plain string must therefore bring its own quotes, and an object must not have any around it.
  struct Form {
    std::string json;
    std::string shown;
  };
  // A std::string copy, because a raw literal and a const char* cannot be joined with +.
  const std::string old = kOld;
  // Two shapes are covered. As an object, the time counts only with valid set to true, and valid
  // without a time still gives "-". As a plain string there is no flag, so the time is shown,
  // except for the year 1 date, which stands for no time at all and gives "-".
  const std::vector<Form> forms = {
      {R"({"time":")" + old + R"("})", "-"},
      {R"({"time":")" + old + R"(","valid":null})", "-"},
      {R"({"time":")" + old + R"(","valid":true})", kAgo},
      {R"({"time":")" + old + R"(","valid":false})", "-"},
      {R"({"valid":true})", "-"},
      {R"("0001-01-01T00:00:00Z")", "-"},
      {R"(")" + old + R"(")", kAgo},
  };
  // Two list commands with the same columns, each tested with each form: 2 * 7 = 14 runs.
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
      {{"repo", "list"}, "/user/repos"},
      {{"user", "starred-repos"}, "/user/stared-repos"},
  };
  for (const auto& [args, path] : commands)
    for (const auto& f : forms) {
      // The trace names both the command and the form, since the same check is reached from two
      // nested loops.
      SCOPED_TRACE(testing::PrintToString(args) + " " + f.json);
      FakePlatform platform;
      platform.on("GET", path, Reply{.body = R"([{"path":"g/p","last_updated_at":)" + f.json + "}]"});
      auto r = run_handler(args, platform);
      ASSERT_EQ(r.exit, 0) << r.err;
      // The routes are left empty because the platform was filled above and expect_columns reads
      // only the cells. The answer has no description, stars or language: the first two stay
      // empty, and LANG shows "-".
      expect_columns(
          {args, {}, {{"REPO", "g/p"}, {"DESCRIPTION", ""}, {"STAR", ""}, {"LANG", "-"}, {"UPDATED", f.shown}}}, r.out);
    }
  // The single-repository view is run through the same forms, so a list and a view cannot disagree
  // about when a time is shown. Its answer is one object, not an array, and the value is looked up
  // by its label.
  for (const auto& f : forms) {
    SCOPED_TRACE("repo view " + f.json);
    FakePlatform platform;
    platform.on("GET", "/g/p", Reply{.body = R"({"path":"g/p","last_updated_at":)" + f.json + "}"});
    auto r = run_handler({"repo", "view", "g/p"}, platform);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(view_value(r.out, "更新时间"), f.shown) << r.out;
  }
}

// The repository view: each labelled row shows its own field, in order.
TEST_F(Columns, RepoViewShowsEachFieldOnItsOwnRow) {
  ScopedEnv wide("COLUMNS", "400");
  // Values are numbered in the order of the rows, 1 to 9, so a misplaced one shows where it came
  // from. created_at holds "c9", which is no date and must come out unchanged, whereas the last
  // row shows an age.
  fake.on("GET", "/g/p",
          Reply{.body = R"({"path":"g/p","description":"d1","star_count":2,"fork_count":3,"open_issue_count":4,)"
                        R"("open_pull_request_count":5,"visibility_level":"Secret","license":"l6",)"
                        R"("languages":{"language":"L7"},"web_url":"https://w8","created_at":"c9",)"
                        R"("last_updated_at":")" +
                        std::string(kOld) + R"("})"});
  auto r = run({"repo", "view", "g/p"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::pair<std::string, std::string>> want = {
      {"名称", "g/p"}, {"描述", "d1"},        {"Star", "2"},        {"Fork", "3"},
      {"Issue", "4"},  {"PR", "5"},           {"可见性", "Secret"}, {"许可证", "l6"},
      {"语言", "L7"},  {"URL", "https://w8"}, {"创建时间", "c9"},   {"更新时间", kAgo},
  };
  // One comparison covers labels, values, order and the number of rows, so a row added to the view
  // has to be added here too. If the output were not a two-column table, view_rows would return
  // nothing and this would fail.
  EXPECT_EQ(view_rows(r.out), want) << r.out;
}

}  // namespace
}  // namespace quarn::test
