// What a command holds while it prints, against what it reads or prints:
// the peak resident set of the shipped program at two sizes of the same
// run, the growth between them per byte. A raw answer is held about once; a
// filtered answer, a walk's pretty array and a list of records printed as
// JSON are written as they are made, never held whole beside their source.
//
// A child's peak counts the memory of the process it was spawned from until
// it runs the program, so the program is started by a small process of its
// own: this test program again, running only the measurer below, which
// reports the program's peak from wait4.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "e2e/cmd_fixture.h"

extern char** environ;

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArgs = "QUARN_E2E_PEAK_ARGS";      // the command, its words split by \x1f
constexpr const char* kOut = "QUARN_E2E_PEAK_OUT";        // where its standard output goes
constexpr const char* kReport = "QUARN_E2E_PEAK_REPORT";  // "<exit status> <peak KiB>"

// The measurer: runs the command, its standard output into a file, and
// reports how it ended and its peak resident set.
TEST(OutputPeak, Inner) {
  const char* words = std::getenv(kArgs);
  if (!words) GTEST_SKIP() << "runs as a child of its runner";
  std::vector<std::string> args;
  for (std::string_view rest = words;;) {
    const auto cut = rest.find('\x1f');
    args.emplace_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, std::getenv(kOut), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  rusage ru{};
  ASSERT_EQ(::wait4(pid, &st, 0, &ru), pid);
  std::ofstream(std::getenv(kReport)) << (WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st)) << " " << ru.ru_maxrss
                                      << "\n";
}

struct Peak {
  int exit_code = -1;
  long kib = 0;
  std::string out;
  std::string err;  // the measurer's, with the command's standard error
};

class OutputMemory : public CmdFixture {
 protected:
  // The shipped program with `args` in the working copy, through the measurer.
  Peak measured(const std::vector<std::string>& args) {
    std::string words = quarn_bin();
    for (const auto& a : args) words += "\x1f" + a;
    const fs::path out = home.path() / "peak.out", report = home.path() / "peak.report";
    fs::remove(report);
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    env[kArgs] = words;
    env[kOut] = out.string();
    env[kReport] = report.string();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto r = run_program({self, "--gtest_filter=OutputPeak.Inner"}, env, {}, repo.str());
    Peak p;
    p.err = r.err;
    std::ifstream(report) >> p.exit_code >> p.kib;
    std::ifstream in(out, std::ios::binary);
    p.out.assign(std::istreambuf_iterator<char>(in), {});
    return p;
  }

  // The growth of the peak between the two runs, per byte of `bytes` (what
  // each read or printed).
  static double per_byte(const Peak& small, const Peak& large, double small_bytes, double large_bytes) {
    return static_cast<double>(large.kib - small.kib) * 1024.0 / (large_bytes - small_bytes);
  }
};

// One flat array of `n` zeros.
std::string zeros(std::size_t n) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) s += i ? ",0" : "0";
  return s + "]";
}

// The pretty array `n` elements of `element` print as.
std::string pretty_of(std::size_t n, const std::string& element) {
  if (n == 0) return "[]\n";
  std::string s = "[\n";
  for (std::size_t i = 0; i < n; ++i) s += "  " + element + (i + 1 < n ? ",\n" : "\n");
  return s + "]\n";
}

TEST_F(OutputMemory, AnAnswerIsHeldAboutOnceRawAndAFilteredOneAtMostFourTimes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<std::string(std::size_t)> body;
    std::function<std::string(std::size_t)> printed;
    std::size_t small, large;  // elements
    double bound;              // peak growth per byte read
  };
  const Case cases[] = {
      {"raw", {"api", "/big"}, zeros, zeros, 4'000'000, 20'000'000, 1.4},
      {"--jq .nothing",
       {"api", "/big", "--jq", ".nothing"},
       zeros,
       [](std::size_t n) { return pretty_of(n, "null"); },
       1'000'000,
       5'000'000,
       4},
      {"--jq .",
       {"api", "/big", "--jq", "."},
       zeros,
       [](std::size_t n) { return pretty_of(n, "0"); },
       1'000'000,
       5'000'000,
       4},
      {"--jq .[]",
       {"api", "/big", "--jq", ".[]"},
       zeros,
       [](std::size_t n) { return pretty_of(n, "0"); },
       1'000'000,
       5'000'000,
       4},
      {"objects under --jq .nothing",
       {"api", "/big", "--jq", ".nothing"},
       [](std::size_t n) {
         std::string s = "[";
         for (std::size_t i = 0; i < n; ++i) s += i ? ",{}" : "{}";
         return s + "]";
       },
       [](std::size_t n) { return pretty_of(n, "null"); },
       700'000,
       3'500'000,
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Peak peaks[2];
    double read[2];
    for (int k = 0; k < 2; ++k) {
      const std::size_t n = k == 0 ? c.small : c.large;
      std::string body = c.body(n);
      read[k] = static_cast<double>(body.size());
      fake.on("GET", "/big", Reply{.body = std::move(body)});
      peaks[k] = measured(c.args);
      ASSERT_EQ(peaks[k].exit_code, 0) << peaks[k].err;
      ASSERT_TRUE(peaks[k].out == c.printed(n)) << "printed " << peaks[k].out.size() << " bytes";
    }
    const double share = per_byte(peaks[0], peaks[1], read[0], read[1]);
    EXPECT_LE(share, c.bound) << fmt::format("peak {} KiB at {} bytes read, {} KiB at {}", peaks[0].kib, read[0],
                                             peaks[1].kib, read[1]);
  }
}

// Page `page` of `items` arrays of 1,000 numbers, each new to this page;
// an empty page after `pages`.
std::string walk_page(const std::string& query, int pages, int items) {
  const auto at = query.find("page=");
  const int page = at == std::string::npos ? 1 : std::atoi(query.c_str() + at + 5);
  if (page > pages) return "[]";
  std::string rest;
  for (int i = 1; i < 1000; ++i) rest += ",0";
  std::string s = "[";
  for (int i = 0; i < items; ++i) s += fmt::format("{}[{}{}]", i ? "," : "", page * items + i, rest);
  return s + "]";
}

// A walk holds the texts of its items until it ends, and writes nothing
// before (a walk that fails prints nothing); its output, raw or the filter's
// pretty array, is then written as it is made from those texts.
TEST_F(OutputMemory, AWalkHoldsItsItemsOnceAndWritesItsOutputAsItIsMade) {
  constexpr int kItems = 100;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    double bound;  // peak growth per byte read
  };
  const Case cases[] = {
      {"raw", {"api", "--paginate", "/walk"}, 2},
      {"--jq .", {"api", "--paginate", "/walk", "--jq", "."}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Peak peaks[2];
    double read[2];
    for (int k = 0; k < 2; ++k) {
      const int pages = k == 0 ? 20 : 100;
      read[k] = 0;
      for (int p = 1; p <= pages; ++p)
        read[k] += static_cast<double>(walk_page(fmt::format("page={}", p), pages, kItems).size());
      fake.on("GET", "/walk",
              [pages](const RecordedRequest& r) { return Reply{.body = walk_page(r.query, pages, kItems)}; });
      peaks[k] = measured(c.args);
      ASSERT_EQ(peaks[k].exit_code, 0) << peaks[k].err;
      const std::size_t items = static_cast<std::size_t>(pages) * kItems;
      // Every item, the first and the last as they came.
      const std::string first = c.args.size() > 3 ? "[\n  [\n    100,\n    0," : "[[100,0,";
      const std::string last_item = std::to_string(pages * kItems + kItems - 1);
      EXPECT_TRUE(peaks[k].out.starts_with(first)) << peaks[k].out.substr(0, 40);
      EXPECT_NE(peaks[k].out.find(last_item), std::string::npos);
      EXPECT_GE(peaks[k].out.size(), items * 2000);
    }
    const double share = per_byte(peaks[0], peaks[1], read[0], read[1]);
    EXPECT_LE(share, c.bound) << fmt::format("peak {} KiB at {} bytes read, {} KiB at {}", peaks[0].kib, read[0],
                                             peaks[1].kib, read[1]);
  }
}

// The page number a list request asks for.
int page_of(const std::string& query) {
  const auto at = query.find("page=");
  return at == std::string::npos ? 1 : std::atoi(query.c_str() + at + 5);
}

// Page `page` of 100 items of `total`, each `item(n)`.
template <class Item>
std::string page_of_items(const std::string& query, int total, Item item) {
  const int page = page_of(query);
  std::string s = "[";
  for (int n = (page - 1) * 100; n < std::min(total, page * 100); ++n) s += (s.size() > 1 ? "," : "") + item(n);
  return s + "]";
}

std::string issue_item(int n) {
  return fmt::format(
      R"({{"number":"{}","title":"Issue number {} with a title of ordinary length","state":"open",)"
      R"("priority":"P2","labels":[{{"id":"1","name":"bug","color":"ff0000"}}],)"
      R"("author":{{"username":"alice","nickname":"Alice"}},"assignees":[{{"username":"bob","nickname":"Bob"}}],)"
      R"("created_at":"2024-01-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z",)"
      R"("last_acted_at":"2024-02-01T00:00:00Z","comment_count":3}})",
      n, n);
}

// A repository as a listing answers it: most of its members set.
std::string repo_item(int n) {
  return fmt::format(
      R"({{"id":"{}","name":"repo-{}","path":"grp/repo-{}","description":"A repository of ordinary size",)"
      R"("web_url":"https://quarn.dev/grp/repo-{}","visibility_level":"Public","star_count":3,)"
      R"("fork_count":1,"open_issue_count":2,"open_pull_request_count":0,"language":"C++",)"
      R"("languages":{{"language":"C++","color":"#f34b7d"}},"access":"Owner","freeze":false,"pinned":false,)"
      R"("display_module":{{"activity":true,"contributors":true,"release":true}},"license":"MIT",)"
      R"("last_update_username":"alice","last_update_nickname":"Alice","mark_count":0,"status":0,)"
      R"("topics":"cli,tools","site":"https://repo-{}.example.org",)"
      R"("created_at":"2024-01-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z"}})",
      n, n, n, n, n);
}

// Records printed as JSON are written straight from the records, an element
// at a time: what the command holds is the records, not a tree of values
// beside them and the whole text, nor the walk's pages beside its list (a
// repository's record, most of it its own slots, is held about once: the
// pages resident beside the list would take it past 3).
TEST_F(OutputMemory, RecordsPrintedAsJsonHoldAtMostFourTimesWhatTheyPrint) {
  struct Case {
    const char* route;
    std::string (*item)(int);
    std::vector<std::string> args;  // with "{}" for the number of items
    const char* first_key;          // of the first record printed
    double bound;                   // peak growth per byte printed
  };
  const Case cases[] = {
      {"/g/r/-/issues", issue_item, {"issue", "list", "-L", "{}", "--json"}, "assignees", 4},
      {"/user/repos", repo_item, {"repo", "list", "-L", "{}", "--json"}, "access", 2.5},
      {"/user/stared-repos", repo_item, {"user", "starred-repos", "--json"}, "access", 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    Peak peaks[2];
    const int totals[2] = {4000, 32000};
    for (int k = 0; k < 2; ++k) {
      const int total = totals[k];
      fake.on("GET", c.route,
              [total, &c](const RecordedRequest& r) { return Reply{.body = page_of_items(r.query, total, c.item)}; });
      std::vector<std::string> args;
      for (const auto& a : c.args) args.push_back(a == "{}" ? std::to_string(total) : a);
      peaks[k] = measured(args);
      ASSERT_EQ(peaks[k].exit_code, 0) << peaks[k].err;
      ASSERT_TRUE(peaks[k].out.starts_with(fmt::format("[\n  {{\n    \"{}\": ", c.first_key)))
          << peaks[k].out.substr(0, 80);
      EXPECT_NE(peaks[k].out.find(fmt::format("\"{}\"", total - 1)), std::string::npos);
    }
    const double share = per_byte(peaks[0], peaks[1], static_cast<double>(peaks[0].out.size()),
                                  static_cast<double>(peaks[1].out.size()));
    EXPECT_LE(share, c.bound) << fmt::format("peak {} KiB printing {} bytes, {} KiB printing {}", peaks[0].kib,
                                             peaks[0].out.size(), peaks[1].kib, peaks[1].out.size());
  }
}

}  // namespace
}  // namespace quarn::test
