// Every column of every list table shows its own field: each row of the table
// below answers one record whose every field holds a value of its own, and
// the cell under each header (found by the header's place in the header
// line, in display columns) must be that field's value. Two columns that
// swap their fields, or a column fed the wrong field, fail here; so does a
// header the row does not name, or one it names that the table lacks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../handler_harness.h"
#include "core/output.h"
#include "support/scoped_env.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::test {
namespace {

class Columns : public HandlerTest {};

// A time far enough back that its relative form does not change during a run.
constexpr const char* kOld = "2001-02-03T04:05:06Z";
std::string ago(const char* t = kOld) { return core::format_relative_time(std::optional<std::string>(t)); }
constexpr const char* kOlder = "1990-02-03T04:05:06Z";
std::string days_ago(const char* t = kOld) {
  return std::to_string(util::seconds_between(*util::parse_rfc3339(t), util::unix_now()) / 86400);
}

struct Span {
  std::string header;
  std::size_t from = 0;  // display column where the header (and its column) starts
};

// The code points of `line` with the display column each starts at; the
// program's colour sequences take no column and are left out.
std::vector<std::pair<std::size_t, std::string_view>> code_points(std::string_view line) {
  std::vector<std::pair<std::size_t, std::string_view>> out;
  std::size_t col = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (line.substr(i, 2) == "\x1b[") {
      const auto end = line.find('m', i);
      i = end == std::string_view::npos ? line.size() : end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view cp = line.substr(i, n);
    out.emplace_back(col, cp);
    col += util::display_width(cp);
    i += n;
  }
  return out;
}

// The headers of a header line: texts parted by two blanks or more.
std::vector<Span> headers_of(std::string_view line) {
  std::vector<Span> out;
  std::size_t blanks = 2;
  for (const auto& [col, cp] : code_points(line)) {
    if (cp == " ") {
      ++blanks;
      if (blanks == 1 && !out.empty()) out.back().header += ' ';
      continue;
    }
    if (blanks >= 2) out.push_back({"", col});
    blanks = 0;
    out.back().header += cp;
  }
  for (auto& s : out)
    while (s.header.ends_with(' ')) s.header.pop_back();
  return out;
}

// The text of `row` between display columns [from, to), blanks trimmed.
std::string slice(std::string_view row, std::size_t from, std::size_t to) {
  std::string out;
  for (const auto& [col, cp] : code_points(row))
    if (col >= from && col < to) out += cp;
  const auto a = out.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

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

struct ColumnCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> routes;  // GET path and its answer
  std::vector<std::pair<std::string, std::string>> cells;   // every header, in order, and the cell under it
};

// Checks the table of `out`: the first line is the header line, the second
// the record's row.
void expect_columns(const ColumnCase& c, const std::string& out) {
  const auto lines = lines_of(out);
  ASSERT_GE(lines.size(), 2u) << out;
  const auto spans = headers_of(lines[0]);
  std::vector<std::string> got_headers, want_headers;
  for (const auto& s : spans) got_headers.push_back(s.header);
  for (const auto& [h, v] : c.cells) want_headers.push_back(h);
  ASSERT_EQ(got_headers, want_headers) << out;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::size_t to = i + 1 < spans.size() ? spans[i + 1].from : std::string::npos;
    EXPECT_EQ(slice(lines[1], spans[i].from, to), c.cells[i].second) << "under " << spans[i].header << "\n" << out;
  }
}

// The rows of a two-column view table (a label and its value) in order.
std::vector<std::pair<std::string, std::string>> view_rows(const std::string& out) {
  const auto lines = lines_of(out);
  std::vector<std::pair<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const auto spans = headers_of(lines[0]);
  if (spans.size() != 2) return rows;
  for (std::size_t i = 1; i < lines.size(); ++i)
    rows.emplace_back(slice(lines[i], 0, spans[1].from), slice(lines[i], spans[1].from, std::string::npos));
  return rows;
}

std::string view_value(const std::string& out, const std::string& label) {
  for (const auto& [l, v] : view_rows(out))
    if (l == label) return v;
  return "(no row " + label + ")";
}

const std::string kRepos4User = R"([{"path":"g/p1","description":"d2","star_count":33,"languages":{"language":"L4"},)"
                                R"("language":"wrong","fork_count":55,"last_updated_at":")" +
                                std::string(kOld) + R"("}])";

const std::string kIssue = R"([{"number":"7","title":"t1","labels":[{"name":"l2"},{"name":"l3"}],"priority":"p4",)"
                           R"("author":{"username":"a5"},"state":"closed","last_acted_at":")" +
                           std::string(kOld) + R"(","closed_at":")" + std::string(kOlder) + R"("}])";

std::vector<ColumnCase> cases() {
  const std::string t = "2024-05-06T07:08:09Z";
  return {
      {{"repo", "search", "kw"},
       {{"/search/public-repos",
         R"([{"path":"g/p1","star_count":11,"fork_count":22,"languages":{"language":"L3"},"language":"L9",)"
         R"("description":"d4"}])"}},
       {{"PATH", "g/p1"}, {"STARS", "11"}, {"FORKS", "22"}, {"LANG", "L3"}, {"DESCRIPTION", "d4"}}},
      {{"repo", "list"},
       {{"/user/repos", kRepos4User}},
       {{"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", ago()}}},
      {{"repo", "list", "grp"},
       {{"/grp/-/repos", kRepos4User}},
       {{"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", ago()}}},
      // An owner the platform knows no group by is a user.
      {{"repo", "list", "o"},
       {{"/users/o/repos", kRepos4User}},
       {{"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", ago()}}},
      {{"user", "starred-repos"},
       {{"/user/stared-repos", kRepos4User}},
       {{"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", ago()}}},
      {{"user", "starred-repos", "u"},
       {{"/users/u/stared-repos", kRepos4User}},
       {{"REPO", "g/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "33"}, {"LANG", "L4"}, {"UPDATED", ago()}}},
      {{"user", "followers", "u"},
       {{"/users/u/followers", R"([{"username":"u1","nickname":"n2","is_following":true}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"FOLLOWING", "✓"}}},
      {{"user", "following", "u"},
       {{"/users/u/following", R"([{"username":"u1","nickname":"n2","is_following":false}])"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"FOLLOWING", "✗"}}},
      {{"repo", "stars", "g/r"},
       {{"/g/r/-/stars",
         R"({"users":[{"username":"u1","nickname":"n2","stared_at":")" + std::string(kOld) + R"("}]})"}},
       {{"USERNAME", "u1"}, {"NICKNAME", "n2"}, {"STARRED", ago()}}},
      {{"workspace", "list"},
       {{"/workspace/list", R"({"list":[{"slug":"g/w1","branch":"b2","status":"s3","create_time":")" + t +
                                R"(","duration":61000}],"total":1})"}},
       {{"SLUG", "g/w1"},
        {"BRANCH", "b2"},
        {"STATUS", "s3"},
        {"CREATED", core::format_timestamp(t)},
        {"DURATION", "1m"}}},
      {{"release", "list"},
       {{"/g/r/-/releases", R"([{"name":"n1","tag_name":"v2","prerelease":true,"assets":[{"size":1024},{"size":2048}],)"
                            R"("published_at":")" +
                                t + R"("}])"}},
       {{"NAME", "n1"},
        {"TAG", "v2"},
        {"TYPE", "Pre release"},
        {"ASSETS", "2"},
        {"SIZE", core::format_size(3072)},
        {"PUBLISHED", core::format_timestamp(t)}}},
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
        {"SIZE", core::format_size(4096)},
        // VisibilityPublic, cut to the column's ten.
        {"VISIBILITY", util::truncate_to_width("VisibilityPublic", 10)},
        {"LAST PUSH", "2024-05-06"}}},
      {{"mission", "list", "-g", "grp"},
       {{"/grp/-/missions",
         R"([{"name":"n1","path":"grp/m2","visibility_level":"Secret","pinned":true,"created_at":")" + t + R"("}])"}},
       {{"NAME", "n1"},
        {"PATH", "grp/m2"},
        {"VISIBILITY", util::truncate_to_width("VisibilitySecret", 10)},
        {"PINNED", "✓"},
        {"CREATED", "2024-05-06"}}},
      {{"group", "list"},
       {{"/user/groups",
         R"([{"path":"p1","description":"d2","all_sub_repo_count":3,"all_member_count":4,"all_sub_group_count":5}])"}},
       {{"路径", "p1"}, {"描述", "d2"}, {"仓库", "3"}, {"成员", "4"}, {"子组织", "5"}}},
      {{"commit", "list"},
       {{"/g/r/-/git/commits", R"([{"sha":"0123456789","author":{"nickname":"a2","username":"wrong"},)"
                               R"("commit":{"committer":{"date":")" +
                                   t + R"("},"message":"m3\nbody"}}])"}},
       {{"SHA", "0123456"}, {"AUTHOR", "a2"}, {"DATE", core::format_timestamp(t)}, {"MESSAGE", "m3"}}},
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
       {{"ID", "#7"}, {"TITLE", "t1"}, {"LABELS", "l2, l3"}, {"UPDATED", ago()}}},
      {{"--repo", "g/r", "issue", "list", "-s", "closed", "-w"},
       {{"/g/r/-/issues", kIssue}},
       {{"ID", "#7"},
        {"TITLE", "t1"},
        {"LABELS", "l2, l3"},
        {"PRIORITY", "p4"},
        {"AUTHOR", "a5"},
        {"UPDATED", ago()},
        {"CLOSED", ago(kOlder)},
        {"STALE", days_ago()}}},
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
       {{"NUMBER", "#7"}, {"TITLE", "t1"}, {"STATE", "s2"}, {"LABELS", "l3"}, {"UPDATED", ago()}}},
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
       {{"ID", "i1"}, {"类型", "AssetSlugFile"}, {"大小", core::format_size(5120)}, {"路径", "p3"}}},
      {{"repo", "pin", "list", "org"},
       {{"/org/-/pinned-repos",
         R"([{"path":"org/p1","description":"d2","star_count":3,"languages":{"language":"L4"}}])"}},
       {{"REPO", "org/p1"}, {"DESCRIPTION", "d2"}, {"STAR", "3"}, {"LANG", "L4"}}},
      {{"mission", "view", "list", "grp/m"},
       {{"/grp/m/-/mission/view-list", R"([{"id":"i1","name":"n2"}])"}},
       {{"ID", "i1"}, {"NAME", "n2"}, {"TYPE", ""}}},
  };
}

TEST_F(Columns, EveryColumnShowsItsOwnField) {
  ScopedEnv wide("COLUMNS", "400");
  for (const auto& c : cases()) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FakePlatform platform;
    for (const auto& [path, body] : c.routes) platform.on("GET", path, Reply{.body = body});
    auto r = run_handler(c.args, platform);
    ASSERT_EQ(r.exit, 0) << r.err;
    expect_columns(c, r.out);
  }
}

// The updated time of a repository: a time without its valid flag is a time
// (as the platform's object form may leave the flag out); only a flag saying
// false hides it.
TEST_F(Columns, UpdatedShowsATimeUnlessItIsMarkedInvalid) {
  ScopedEnv wide("COLUMNS", "400");
  struct Form {
    std::string json;
    std::string shown;
  };
  const std::string old = kOld;
  const std::vector<Form> forms = {
      {R"({"time":")" + old + R"("})", ago()},
      {R"({"time":")" + old + R"(","valid":true})", ago()},
      {R"({"time":")" + old + R"(","valid":false})", "-"},
      {R"({"valid":true})", "-"},
      {R"("0001-01-01T00:00:00Z")", "-"},
      {R"(")" + old + R"(")", ago()},
  };
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
      {{"repo", "list"}, "/user/repos"},
      {{"user", "starred-repos"}, "/user/stared-repos"},
  };
  for (const auto& [args, path] : commands)
    for (const auto& f : forms) {
      SCOPED_TRACE(testing::PrintToString(args) + " " + f.json);
      FakePlatform platform;
      platform.on("GET", path, Reply{.body = R"([{"path":"g/p","last_updated_at":)" + f.json + "}]"});
      auto r = run_handler(args, platform);
      ASSERT_EQ(r.exit, 0) << r.err;
      expect_columns(
          {args, {}, {{"REPO", "g/p"}, {"DESCRIPTION", ""}, {"STAR", ""}, {"LANG", "-"}, {"UPDATED", f.shown}}}, r.out);
    }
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
      {"语言", "L7"},  {"URL", "https://w8"}, {"创建时间", "c9"},   {"更新时间", ago()},
  };
  EXPECT_EQ(view_rows(r.out), want) << r.out;
}

}  // namespace
}  // namespace quarn::test
