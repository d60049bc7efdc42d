// Every command that walks pages stops at a page it has seen before, not only
// at a repeat of the last one: a platform that answers two full pages in turn
// (A on odd pages, B on even) is asked three times, and A and B are each kept
// once. Past the eighth page the platform answers an empty page, so that a
// walk that would not stop ends anyway and the test fails instead of hanging.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class PageWalks : public HandlerTest {};

// 100 items of kind `kind` (0 or 1), each made by `item(kind * 100 + i)`.
std::string items(int kind, const std::function<std::string(int)>& item) {
  std::string out;
  for (int i = 0; i < 100; ++i) out += (i ? "," : "") + item(kind * 100 + i);
  return out;
}

std::string repo(int n) { return fmt::format(R"({{"path":"g/r{}","name":"r{}"}})", n, n); }

struct Walk {
  const char* name;
  std::vector<std::string> args;
  std::string path;
  std::function<std::string(int kind)> page;  // kind -1: the empty page
  std::string kept_first, kept_last;          // in the output: the first item of A, the first of B
};

const std::vector<Walk>& walks() {
  static const std::vector<Walk> all = {
      {"api --paginate",
       {"api", "/items", "--paginate"},
       "/items",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, [](int n) { return std::to_string(n + 1000); }) + "]"; },
       "1000",
       "1100"},
      {"repo list",
       {"--json", "repo", "list", "-L", "1000"},
       "/user/repos",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, repo) + "]"; },
       "g/r0\"",
       "g/r100\""},
      {"user starred-repos",
       {"--json", "user", "starred-repos"},
       "/user/stared-repos",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, repo) + "]"; },
       "g/r0\"",
       "g/r100\""},
      {"repo stars",
       {"--json", "repo", "stars", "g/r"},
       "/g/r/-/stars",
       [](int k) {
         return fmt::format(R"({{"users":[{}]}})",
                            k < 0 ? "" : items(k, [](int n) { return fmt::format(R"({{"username":"u{}"}})", n); }));
       },
       "\"u0\"",
       "\"u100\""},
      {"issue list",
       {"--json", "issue", "list", "--repo", "g/r", "-L", "4294967295"},
       "/g/r/-/issues",
       [](int k) {
         return k < 0 ? "[]" : "[" + items(k, [](int n) { return fmt::format(R"({{"number":"{}","title":"t{}x"}})", n, n); }) + "]";
       },
       "\"t0x\"",
       "\"t100x\""},
      {"workspace list",
       {"--json", "workspace", "list"},
       "/workspace/list",
       [](int k) {
         return fmt::format(R"({{"list":[{}],"total":100000}})",
                            k < 0 ? "" : items(k, [](int n) { return fmt::format(R"({{"slug":"g/w{}"}})", n); }));
       },
       "\"g/w0\"",
       "\"g/w100\""},
  };
  return all;
}

int page_of(const RecordedRequest& r) {
  const auto at = r.query.find("page=");
  return at == std::string::npos ? 1 : std::stoi(r.query.substr(at + 5));
}

TEST_F(PageWalks, EveryWalkStopsAtAPageSeenBefore) {
  for (const auto& w : walks()) {
    SCOPED_TRACE(w.name);
    FakePlatform turns;
    turns.on("GET", w.path, [&w](const RecordedRequest& r) {
      const int page = page_of(r);
      return Reply{.body = w.page(page > 8 ? -1 : (page + 1) % 2)};
    });
    auto r = run_handler(w.args, turns);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(turns.request_count(), 3u);
    // A and B once each, in page order.
    const auto a = r.out.find(w.kept_first), b = r.out.find(w.kept_last);
    ASSERT_NE(a, std::string::npos) << r.out.substr(0, 300);
    ASSERT_NE(b, std::string::npos) << r.out.substr(0, 300);
    EXPECT_LT(a, b);
    EXPECT_EQ(r.out.find(w.kept_first, a + 1), std::string::npos) << "page A kept twice";
  }
}

}  // namespace
}  // namespace quarn::test
