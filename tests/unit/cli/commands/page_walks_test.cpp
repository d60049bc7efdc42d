// Every command that walks pages stops at a page it has seen before, not only
// at a repeat of the last one: a platform that answers two full pages in turn
// (A on odd pages, B on even) is asked three times, and A and B are each kept
// once. Past the eighth page the platform answers an empty page, so that a
// walk that would not stop ends anyway and the test fails instead of hanging.
// And every one of them ends at the walk's bound when no page ever repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "api/client/pagination.h"
#include "walk_bound.h"

namespace {
// The bound of this program's walks; 0: the shipped one.
std::atomic<std::size_t> g_walk_bound{0};
}  // namespace

// In place of the library's weak definition (see walk_bound.h).
std::size_t quarn::api::walk_hold_bytes() {
  const std::size_t b = g_walk_bound.load();
  return b ? b : kWalkHoldBytes;
}

void quarn::test::set_walk_bound(std::size_t bytes) { g_walk_bound = bytes; }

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
      {"repo list GROUP",
       {"--json", "repo", "list", "o", "-L", "1000"},
       "/o/-/repos",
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
         return k < 0 ? "[]" : "[" + items(k, [](int n) {
                                 return fmt::format(R"({{"number":"{}","title":"t{}x"}})", n, n);
                               }) + "]";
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

// Every command that walks pages, against a platform whose pages never repeat
// (as one that ignores `page` and changes a counter in every item): each
// ends at the walk's bound with the clear error, asks for no page after the
// one that met it, prints nothing and changes nothing (the cleaning commands
// send no delete). Without the bound each would walk to the 400th page, where
// the platform answers an empty one, and succeed.
TEST_F(PageWalks, EveryWalkEndsAtTheBoundWhenPagesNeverRepeat) {
  constexpr std::size_t kBound = std::size_t{1} << 20;
  ScopedWalkBound bound(kBound);
  std::vector<Walk> all = walks();
  const auto pages_of = [&all](std::string_view name) {
    return std::find_if(all.begin(), all.end(), [&](const Walk& w) { return w.name == name; })->page;
  };
  const auto repos = pages_of("repo list"), workspaces = pages_of("workspace list");
  const auto commits = [](int k) {
    return k < 0 ? "[]" : "[" + items(k, [](int n) { return fmt::format(R"({{"sha":"c{}"}})", n); }) + "]";
  };
  // The api command's elements: texts of some 1 KB, so that its bound is met
  // within a few dozen pages too.
  all.front().page = [](int k) {
    return k < 0 ? "[]"
                 : "[" + items(k, [](int n) { return fmt::format(R"("{}{}")", n, std::string(1000, 'x')); }) + "]";
  };
  all.push_back(
      {"user starred-repos USER", {"--json", "user", "starred-repos", "u"}, "/users/u/stared-repos", repos, "", ""});
  all.push_back({"workspace clean", {"workspace", "clean"}, "/workspace/list", workspaces, "", ""});
  all.push_back({"group volume --repos",
                 {"--json", "group", "volume", "e", "--repos"},
                 "/e/-/charge/repos-volume",
                 [](int k) {
                   return k < 0 ? "[]" : "[" + items(k, [](int n) {
                                           return fmt::format(R"({{"slug":"e/r{}","volume":"{}"}})", n, n);
                                         }) + "]";
                 },
                 "",
                 ""});
  all.push_back({"asset stats", {"asset", "stats"}, "/g/r/-/git/commits", commits, "", ""});
  all.push_back({"asset clean", {"asset", "clean", "--keep-num", "0", "-y"}, "/g/r/-/git/commits", commits, "", ""});
  for (const auto& w : all) {
    SCOPED_TRACE(w.name);
    FakePlatform endless;
    endless.on("GET", w.path, [&w](const RecordedRequest& r) {
      const int page = page_of(r);
      return Reply{.body = w.page(page > 400 ? -1 : page)};
    });
    auto r = run_handler(w.args, endless);
    EXPECT_EQ(r.exit, 1) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    const bool api = w.args[0] == "api";
    const std::string head =
        api ? "错误: --paginate 合并的响应超过上限 1 MiB（page=" : "错误: 分页结果超过上限 1 MiB（page=";
    const std::string tail = api ? "）；请缩小查询范围，或用 page 参数分段获取\n\n" : "）；请缩小查询范围\n\n";
    if (!r.err.starts_with(head) || !r.err.ends_with(tail)) {
      ADD_FAILURE() << r.err.substr(0, 300);
      continue;
    }
    const int met = std::stoi(r.err.substr(head.size()));
    EXPECT_EQ(endless.request_count(), static_cast<std::size_t>(met)) << "pages asked after the bound was met";
    EXPECT_GE(met, 2) << "the bound is met over pages, not by one";
    EXPECT_LT(met, 400);
    for (const auto& q : endless.requests()) EXPECT_EQ(q.method, "GET") << q.path;
  }
}

}  // namespace
}  // namespace quarn::test
