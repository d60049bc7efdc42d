// The page walk: page size 100, stop on a short page, first error wins,
// and what it holds is bounded.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/reader.h"
#include "json/value.h"
#include "util/error.h"

#include "api/client/special.h"
#include "api/ops/git.h"
#include "api/records/git.h"
#include "test_client.h"

namespace quarn::api {
namespace {
// The bound this program's walks apply; 0: the shipped one.
std::atomic<std::size_t> g_walk_bound{0};
}  // namespace

// In place of the library's weak definition, so that a test reaches the bound
// in a few pages.
std::size_t walk_hold_bytes() {
  const std::size_t b = g_walk_bound.load();
  return b ? b : kWalkHoldBytes;
}

namespace {

struct ScopedWalkBound {
  explicit ScopedWalkBound(std::size_t bytes) { g_walk_bound = bytes; }
  ~ScopedWalkBound() { g_walk_bound = 0; }
};

using test::FakePlatform;
using test::RecordedRequest;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// A commit list of `total` entries served 100 (or page_size) at a time.
std::string commits_page(int total, int page, int size) {
  std::string body = "[";
  for (int i = (page - 1) * size; i < std::min(total, page * size); ++i) {
    if (body.size() > 1) body += ',';
    body += "{\"sha\":\"c" + std::to_string(i) + "\"}";
  }
  return body + "]";
}

std::map<std::string, std::string> parse_query(const std::string& q) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < q.size()) {
    std::size_t amp = q.find('&', start);
    std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    std::size_t eq = pair.find('=');
    out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

void serve_commits(FakePlatform& fake, int total) {
  fake.on("GET", "/g/r/-/git/commits", [total](const RecordedRequest& r) {
    auto q = parse_query(r.query);
    return Reply{.body = commits_page(total, std::stoi(q["page"]), std::stoi(q["page_size"]))};
  });
}

TEST(Paginate, WalksUntilAShortPage) {
  struct Case {
    int total;
    std::size_t requests;
  } cases[] = {{0, 1}, {50, 1}, {100, 2}, {250, 3}, {500, 6}};
  for (const auto& c : cases) {
    FakePlatform fake;
    serve_commits(fake, c.total);
    auto commits = list_all_commits(client_for(fake), "g/r");
    ASSERT_EQ(commits.size(), static_cast<std::size_t>(c.total));
    for (int i = 0; i < c.total; ++i) EXPECT_EQ(commits[i].sha, "c" + std::to_string(i));
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), c.requests) << c.total;
    for (std::size_t i = 0; i < reqs.size(); ++i)
      EXPECT_EQ(reqs[i].query, "page=" + std::to_string(i + 1) + "&page_size=100");
  }
}

TEST(Paginate, FiveSequentialPagesShareOneConnection) {
  FakePlatform fake;
  serve_commits(fake, 450);
  auto commits = list_all_commits(client_for(fake), "g/r");
  EXPECT_EQ(commits.size(), 450u);
  EXPECT_EQ(fake.request_count(), 5u);
  EXPECT_EQ(fake.connection_count(), 1u);
}

TEST(Paginate, FailureOnALaterPageDiscardsEverything) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/commits", [](const RecordedRequest& r) {
    if (parse_query(r.query)["page"] == "2")
      return Reply{.status = 403, .body = "denied", .headers = {{"x-trace-id", "p2"}}};
    return Reply{.body = commits_page(1000, 1, 100)};
  });
  ApiError e = expect_api_error([&] { list_all_commits(client_for(fake), "g/r"); });
  EXPECT_EQ(e.status(), 403);
  EXPECT_EQ(std::string(e.what()), "API 请求失败 (HTTP 403): denied\ntrace_id: p2");
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST(Paginate, CallbackAndQueryForms) {
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  auto all = paginate([&](std::int64_t page, std::int64_t size) {
    calls.emplace_back(page, size);
    return std::vector<int>(page < 3 ? 100 : 7, static_cast<int>(page));
  });
  EXPECT_EQ(all.size(), 207u);
  EXPECT_EQ(all.back(), 3);
  EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 100}, {2, 100}, {3, 100}}));

  std::vector<std::string> seen;
  auto items = paginate_all(ListCommitsQuery{.sha = "dev", .page = 9}, [&](const ListCommitsQuery& q) {
    seen.push_back(form_encode(query_pairs(q)));
    return std::vector<int>(q.page == 1 ? 100 : 0);
  });
  EXPECT_EQ(items.size(), 100u);
  EXPECT_EQ(seen, (std::vector<std::string>{"sha=dev&page=1&page_size=100", "sha=dev&page=2&page_size=100"}));
}

// A platform that ignores the page parameter answers every page alike, and
// one may answer two full pages in turn: the walk ends at the first page it
// has seen before instead of running forever.
TEST(Paginate, StopsAtAnyPageSeenBefore) {
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/commits", Reply{.body = commits_page(1000, 1, 100)});
  auto commits = list_all_commits(client_for(fake), "g/r");
  EXPECT_EQ(commits.size(), 100u);
  EXPECT_EQ(fake.request_count(), 2u);

  // Pages A, B, A, B, ...: two pages kept, the third asked for and dropped.
  // (An empty page after the sixth ends a walk that would not stop.)
  FakePlatform turns;
  turns.on("GET", "/g/r/-/git/commits", [](const RecordedRequest& r) {
    const int page = std::stoi(parse_query(r.query)["page"]);
    return Reply{.body = page > 6 ? "[]" : commits_page(1000, page % 2 ? 1 : 2, 100)};
  });
  commits = list_all_commits(client_for(turns), "g/r");
  ASSERT_EQ(commits.size(), 200u);
  EXPECT_EQ(commits[199].sha, "c199");
  EXPECT_EQ(turns.request_count(), 3u);

  struct Case {
    std::vector<int> pattern;  // the page served as page 1, 2, ...; a page is 100 copies of its number
    std::size_t asked;
  } cases[] = {
      {{1, 2, 1}, 3}, {{1, 2, 3, 2}, 4}, {{1, 2, 3, 4, 1}, 5}, {{1, 1}, 2}, {{1, 2, 3, 4, 5, 6, 0}, 7},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> asked;
    auto all = paginate([&](std::int64_t page, std::int64_t) {
      asked.push_back(page);
      const auto at = static_cast<std::size_t>(page - 1);
      const int p = at < c.pattern.size() ? c.pattern[at] : 0;
      return p == 0 ? std::vector<int>{} : std::vector<int>(100, p);
    });
    EXPECT_EQ(asked.size(), c.asked) << ::testing::PrintToString(c.pattern);
    EXPECT_EQ(all.size(), 100 * (c.asked - 1)) << ::testing::PrintToString(c.pattern);
  }
}

// The rule over generated walks: pages drawn from a few contents (so that
// repeats come near and far apart), some short; the walk keeps exactly the
// pages before the first one seen before or up to the first short one, and
// asks for nothing after. The model compares whole pages.
TEST(WalkPages, KeepsEveryPageUntilTheFirstOneSeenBefore) {
  std::mt19937 gen(20260131);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::vector<std::string>> served;
    const int kinds = 2 + static_cast<int>(gen() % 30);
    for (int i = 0; i < 60; ++i) {
      const int kind = static_cast<int>(gen() % kinds);
      const std::size_t size = gen() % 25 == 0 ? gen() % 10 : 10;
      std::vector<std::string> page;
      for (std::size_t k = 0; k < size; ++k) page.push_back(std::to_string(kind) + "/" + std::to_string(k));
      served.push_back(std::move(page));
    }
    std::vector<std::string> want;
    std::size_t want_asked = 0;
    std::vector<std::vector<std::string>> before;
    for (const auto& page : served) {
      ++want_asked;
      if (!page.empty() && std::find(before.begin(), before.end(), page) != before.end()) break;
      before.push_back(page);
      want.insert(want.end(), page.begin(), page.end());
      if (page.size() < 10) break;
    }
    std::size_t asked = 0;
    auto got = walk_pages({.page_size = 10}, [&](std::int64_t page, std::int64_t) {
      ++asked;
      return served.at(static_cast<std::size_t>(page - 1));
    });
    EXPECT_EQ(asked, want_asked);
    EXPECT_EQ(got, want);
  }
}

// Records are told apart by their content: pages of equal commits are one
// page, whatever else differs between the walks.
TEST(WalkPages, RecordPagesRepeatByTheirContent) {
  auto page = [](const std::string& sha, const std::string& msg) {
    std::vector<Commit> v(3);
    for (auto& c : v) {
      c.sha = sha;
      if (!msg.empty()) c.commit = CommitObject{.message = msg};
    }
    return v;
  };
  const std::vector<std::vector<Commit>> served = {page("a", ""), page("a", "m"), page("b", ""), page("a", "m")};
  std::size_t asked = 0;
  auto got = walk_pages({.page_size = 3}, [&](std::int64_t p, std::int64_t) {
    ++asked;
    return served.at(static_cast<std::size_t>(p - 1));
  });
  EXPECT_EQ(asked, 4u);
  EXPECT_EQ(got.size(), 9u);
}

// Each list keeps its own stop rule: a limit that cuts a page, a filter that
// keeps some items, a repeat that ends the walk or does not, and an end of its
// own in place of the short page.
TEST(WalkPages, EachRuleEndsTheWalkWhereItSays) {
  // Page `page` of `size` items, each page different from the others.
  auto distinct = [](std::int64_t page, std::size_t size) {
    std::vector<int> v;
    for (std::size_t i = 0; i < size; ++i) v.push_back(static_cast<int>(page * 1000 + static_cast<std::int64_t>(i)));
    return v;
  };
  auto pages_of = [&](std::size_t size) { return [&distinct, size](std::int64_t p) { return distinct(p, size); }; };
  struct Want {
    std::int64_t pages_asked;
    std::size_t kept;
    int last_kept;  // when any is kept
  };
  struct Case {
    const char* name;
    PageRule rule;
    std::function<std::vector<int>(std::int64_t page)> serve;
    std::function<bool(int)> keep;  // none: every item
    Want want;
  };
  const Case cases[] = {
      {"limit 0 asks for nothing", {.limit = 0}, pages_of(100), nullptr, {0, 0, 0}},
      {"a negative limit asks for nothing", {.limit = -3}, pages_of(100), nullptr, {0, 0, 0}},
      {"the limit cuts the second page", {.limit = 150}, pages_of(100), nullptr, {2, 150, 2049}},
      {"a page size of its own", {.page_size = 30, .limit = 45}, pages_of(30), nullptr, {2, 45, 2014}},
      {"a repeated page ends the walk unkept",
       {.limit = 250},
       [&](std::int64_t) { return distinct(1, 100); },
       nullptr,
       {2, 100, 1099}},
      {"without the repeat rule the same page counts again",
       {.limit = 250, .stop_on_repeat = false},
       [&](std::int64_t) { return distinct(1, 100); },
       nullptr,
       {3, 250, 1049}},
      {"filtered items do not count and full pages go on",
       {.page_size = 3, .limit = 4},
       pages_of(3),
       [](int v) { return v % 1000 == 1; },
       {4, 4, 4001}},
      {"a short page ends the walk before the limit",
       {.limit = 500},
       [&](std::int64_t p) { return distinct(p, p < 3 ? 100 : 7); },
       nullptr,
       {3, 207, 3006}},
      {"an end of its own in place of the short page",
       {.last_page = [](std::size_t n, std::size_t kept) { return n == 0 || kept >= 120; }},
       pages_of(50),
       nullptr,
       {3, 150, 3049}},
      {"an empty page ends a walk of its own",
       {.last_page = [](std::size_t n, std::size_t) { return n == 0; }},
       [&](std::int64_t p) { return distinct(p, p < 3 ? 100 : 0); },
       nullptr,
       {3, 200, 2099}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> asked;
    auto fetch = [&](std::int64_t page, std::int64_t size) {
      EXPECT_EQ(size, c.rule.page_size);
      asked.push_back(page);
      if (page > 20) return std::vector<int>{};  // a walk that would not end
      return c.serve(page);
    };
    const auto all = c.keep ? walk_pages(c.rule, fetch, c.keep) : walk_pages(c.rule, fetch);
    ASSERT_EQ(static_cast<std::int64_t>(asked.size()), c.want.pages_asked);
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], static_cast<std::int64_t>(i + 1));
    ASSERT_EQ(all.size(), c.want.kept);
    if (!all.empty()) EXPECT_EQ(all.back(), c.want.last_kept);
  }
}

// Heap bytes in use, in every arena.
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The message of a list walk past its bound.
std::string over_bound(std::size_t bound, std::int64_t page) {
  return fmt::format("分页结果超过上限 {}（page={}）；请缩小查询范围", bound_text(bound), page);
}

// A platform that never repeats a page (one that ignores `page` and changes a
// counter in every item) is stopped by the bound: the walk fails with the
// list error naming the bound and the page it was reached on, asks for no
// page after it, and returns nothing. The property runs over generated walks
// of every kind of item (numbers, short and long texts, records whose texts
// are small beside the record, JSON values), page sizes and bounds; the heap
// the walk holds, looked at as each page is asked for, never exceeds the
// bound: what is counted is what is held, not the bytes read.
TEST(WalkPages, EndlessNewPagesEndAtTheBoundHoldingNoMoreThanIt) {
  std::mt19937 gen(20261227);
  const auto text = [&gen](std::size_t n) {
    std::string t(n, 'x');
    for (auto& c : t) c = static_cast<char>('a' + gen() % 26);
    return t;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int kind = round % 5;
    const std::size_t bound = (std::size_t{32} << 10) + gen() % (std::size_t{1} << 20);
    // At most a quarter of the bound a page, so that the bound is met on a
    // later page (no item here counts 4 KiB).
    const std::size_t per_page = 1 + gen() % std::min<std::size_t>(120, bound / (16 << 10));
    ScopedWalkBound scoped(bound);
    std::int64_t asked = 0;
    std::size_t worst = 0;
    const std::size_t base = heap_in_use();
    const auto look = [&] { worst = std::max(worst, heap_in_use() - std::min(base, heap_in_use())); };
    // Only an empty page ends these walks, and none is served before page
    // 100000: a walk the bound does not stop fails the test instead of ending.
    const PageRule rule{.last_page = [](std::size_t n, std::size_t) { return n == 0; }};
    const auto walk = [&](auto make) {
      try {
        auto all = walk_pages(rule, [&](std::int64_t page, std::int64_t) {
          look();
          asked = page;
          std::vector<decltype(make(page, std::size_t{0}))> items;
          if (page < 100000)
            for (std::size_t i = 0; i < per_page; ++i) items.push_back(make(page, i));
          return items;
        });
        ADD_FAILURE() << "the walk ended with " << all.size() << " items after " << asked << " pages";
      } catch (const Error& e) {
        EXPECT_EQ(e.message(), over_bound(bound, asked));
      }
    };
    switch (kind) {
      case 0: walk([](std::int64_t page, std::size_t i) { return page * 1000 + static_cast<std::int64_t>(i); }); break;
      case 1:
        walk([](std::int64_t page, std::size_t i) { return std::to_string(page) + "/" + std::to_string(i); });
        break;
      case 2: {
        const std::size_t len = 16 + gen() % 2000;
        walk([&](std::int64_t page, std::size_t i) { return std::to_string(page * 1000 + i) + text(len); });
        break;
      }
      case 3:
        walk([&](std::int64_t page, std::size_t i) {
          Commit c;
          c.sha = fmt::format("c{}.{}", page, i);
          if (gen() % 4 == 0) c.commit = CommitObject{.message = text(gen() % 400)};
          return c;
        });
        break;
      default:
        walk([&](std::int64_t page, std::size_t i) {
          json::Object o;
          o.insert_or_assign("id", json::Value(page * 1000 + static_cast<std::int64_t>(i)));
          o.insert_or_assign("tags", json::Value(json::Array{json::Value("a"), json::Value(text(gen() % 40))}));
          return json::Value(std::move(o));
        });
    }
    EXPECT_GT(asked, 1) << "the bound was reached on the first page";
    EXPECT_LE(worst, bound) << "kind " << kind << ", " << per_page << " items a page";
  }
}

// The bound is what the kept items count: pages that come to it exactly are
// kept, one item more fails; items a filter drops and a repeated page count
// nothing. The api command's message of its own replaces the list's.
TEST(WalkPages, TheBoundCountsWhatIsKept) {
  const auto page_of = [](std::int64_t page) {
    std::vector<std::string> v;
    for (int i = 0; i < 10; ++i) v.push_back(fmt::format("{}-{}-{}", page, i, std::string(40, 'p')));
    return v;
  };
  const std::size_t three = page_held_bytes(page_of(1)) + page_held_bytes(page_of(2)) + page_held_bytes(page_of(3));
  const auto three_then = [&](std::vector<std::string> last) {
    return [&page_of, last](std::int64_t page, std::int64_t) { return page <= 3 ? page_of(page) : last; };
  };
  {
    ScopedWalkBound scoped(three);
    EXPECT_EQ(walk_pages({.page_size = 10}, three_then({})).size(), 30u);
    // The third page again ends the walk: it is not counted twice.
    EXPECT_EQ(walk_pages({.page_size = 10}, three_then(page_of(3))).size(), 30u);
    try {
      walk_pages({.page_size = 10}, three_then({"one more"}));
      ADD_FAILURE() << "a fourth page was kept past the bound";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), over_bound(three, 4));
    }
    try {
      walk_pages({.page_size = 10, .over_bound = "--paginate 超过 {}（page={}）"}, three_then({"x"}));
      ADD_FAILURE() << "a fourth page was kept past the bound";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), fmt::format("--paginate 超过 {} 字节（page=4）", three));
    }
  }
  {
    // Half of each page dropped by the filter: six pages fit where three did.
    ScopedWalkBound scoped(three);
    std::int64_t asked = 0;
    const auto odd = [](const std::string& s) { return (s[s.find('-') + 1] - '0') % 2 == 1; };
    try {
      walk_pages(
          {.page_size = 10},
          [&](std::int64_t page, std::int64_t) {
            asked = page;
            return page_of(page);
          },
          odd);
      ADD_FAILURE() << "the walk did not end at its bound";
    } catch (const Error&) {}
    EXPECT_GE(asked, 5);
  }
}

// The shipped bound, in words a person reads.
TEST(WalkPages, TheShippedBoundReadsInMebibytes) {
  EXPECT_EQ(walk_hold_bytes(), kWalkHoldBytes);
  EXPECT_EQ(over_bound(kWalkHoldBytes, 812), "分页结果超过上限 256 MiB（page=812）；请缩小查询范围");
  EXPECT_EQ(bound_text(1000), "1000 字节");
}

TEST(PageUrl, PutsThePageIntoTheQueryNeverAfterAFragment) {
  struct Case {
    std::string url, want;
  } cases[] = {
      {"https://h/x", "https://h/x?page=2&page_size=100"},
      {"https://h/x?", "https://h/x?page=2&page_size=100"},
      {"https://h/x?a=1", "https://h/x?a=1&page=2&page_size=100"},
      {"https://h/x?a=1&", "https://h/x?a=1&page=2&page_size=100"},
      {"https://h/x#frag", "https://h/x?page=2&page_size=100"},
      {"https://h/x#frag?a=1", "https://h/x?page=2&page_size=100"},
      {"https://h/x?a=1#f&page=9", "https://h/x?a=1&page=2&page_size=100"},
      {"https://h/x?page=7&b=2&page_size=5", "https://h/x?b=2&page=2&page_size=100"},
      {"https://h/x?pages=1&page", "https://h/x?pages=1&page=2&page_size=100"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_url(c.url, 2, 100), c.want) << c.url;
}

// The free-form walk of raw JSON arrays: a URL with a fragment still pages,
// and a platform that repeats its only page is left after the repeat.
TEST(PageUrl, RawArrayWalkEndsOnAFragmentUrlAndARepeatingPlatform) {
  FakePlatform fake;
  fake.on("GET", "/items", [](const RecordedRequest& r) {
    auto q = parse_query(r.query);
    if (q.count("page") == 0) return Reply{.body = commits_page(1000, 1, 100)};  // endless without a page
    return Reply{.body = commits_page(150, std::stoi(q["page"]), 100)};
  });
  fake.on("GET", "/same", Reply{.body = commits_page(1000, 1, 100)});
  ApiClient c = client_for(fake);
  auto walk = [&](const std::string& url) {
    return paginate([&](std::int64_t page, std::int64_t size) {
      Response r = send_raw_request(c, "GET", page_url(url, page, size), {});
      return json::parse(r.body).as_array();
    });
  };
  EXPECT_EQ(walk(fake.base_url() + "/items#top").size(), 150u);
  EXPECT_EQ(walk(fake.base_url() + "/same?x=1").size(), 100u);
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100");
  EXPECT_EQ(reqs[3].query, "x=1&page=2&page_size=100");
}

}  // namespace
}  // namespace quarn::api
