// api in-process: the body sources, the raw answer and the status.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "api/client/pagination.h"
#include "walk_bound.h"

namespace quarn::test {
namespace {

class Api : public HandlerTest {};

TEST_F(Api, BodyFromStandardInputIsSentAsBytes) {
  fake.on("POST", "/in", Reply{.body = "ok"});
  // Not UTF-8, and that is fine for a body.
  const std::string body = std::string("\xff\x00\xfe", 3) + "tail";
  auto r = run({"api", "/in", "--input", "-"}, {.stdin_text = body});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "ok");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].body, body);
  EXPECT_EQ(fake.requests()[0].header("Content-Type"), "application/json");
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer tok");
}

TEST_F(Api, UnreadableBodyFileNamesThePathOnceAndSendsNothing) {
  const auto missing = (home.path() / "nope.json").string();
  auto r = run({"api", "/in", "--input", missing});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 读 body 文件失败：" + missing + ": No such file or directory (os error 2)\n\n");
  auto file = home.write("b.json", "{\"a\":1}");
  fake.on("PUT", "/in", Reply{.body = "{}"});
  EXPECT_EQ(run({"api", "/in", "-X", "put", "--input", file.string()}).exit, 0);
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].body, "{\"a\":1}");
}

TEST_F(Api, UnsuccessfulAnswerKeepsItsBodyAndTraceApart) {
  fake.on("GET", "/missing", Reply{.status = 404, .body = "{\"m\":\"x\"}", .headers = {{"x-trace-id", "t-1"}}});
  auto r = run({"api", "/missing"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "{\"m\":\"x\"}");
  EXPECT_EQ(r.err, "trace_id: t-1\n");
  // A response body is exact bytes even on a terminal.
  fake.on("GET", "/esc", Reply{.body = "\x1b[2J"});
  EXPECT_EQ(run({"api", "/esc"}, {.terminal = true}).out, "\x1b[2J");
}

TEST_F(Api, PaginateReplacesPageParametersAlreadyInThePath) {
  fake.on("GET", "/items", Reply{.body = "[1,2]"});
  auto r = run({"api", "/items?page=9&q=a", "--paginate"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "[1,2]");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "q=a&page=1&page_size=100");
}

// Page `n` of 100 distinct numbers, as a JSON array.
std::string numbers_page(int n) {
  std::string body = "[";
  for (int i = 0; i < 100; ++i) body += (i ? "," : "") + std::to_string(n * 100 + i);
  return body + "]";
}

// The pages' items as the one array --paginate prints.
std::string joined(std::initializer_list<int> pages) {
  std::string out;
  for (int n : pages) out += (out.empty() ? "" : ",") + numbers_page(n).substr(1, numbers_page(n).size() - 2);
  return "[" + out + "]";
}

int page_of(const RecordedRequest& r) {
  const auto at = r.query.find("page=");
  return std::stoi(r.query.substr(at + 5));
}

// --paginate with a filter filters each page as it comes (so the walk never
// holds a page's parsed values): every filter maps the joined array element by
// element, and the output is that array, pretty, as without pages.
TEST_F(Api, PaginateFiltersEachPageAsTheWholeWouldBe) {
  // 100 items on the first page, 2 on the second (a short page: the last).
  fake.on("GET", "/items", [](const RecordedRequest& r) {
    const int page = page_of(r);
    std::string body = "[";
    for (int i = 0, n = page == 1 ? 100 : 2; i < n; ++i)
      body += fmt::format(R"({}{{"t":{{"a":{}}},"id":{}}})", i ? "," : "", page * 100 + i, page * 100 + i);
    return Reply{.body = body + "]"};
  });
  std::vector<int> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(100 + i);
  ids.insert(ids.end(), {200, 201});
  auto array_of = [&](const std::function<std::string(int)>& element) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ",\n  " : "  ") + element(ids[i]);
    return out + "\n]\n";
  };
  // Keys sorted, at the depth of an element of the printed array.
  const std::string item = "{{\n    \"id\": {0},\n    \"t\": {{\n      \"a\": {0}\n    }}\n  }}";
  struct Row {
    const char* jq;
    std::function<std::string(int)> element;
  } rows[] = {
      {".[].id", [](int n) { return std::to_string(n); }},
      {".id", [](int n) { return std::to_string(n); }},
      {".t.a", [](int n) { return std::to_string(n); }},
      {".nothing", [](int) { return std::string("null"); }},
      {".", [&](int n) { return fmt::format(fmt::runtime(item), n); }},
      {".t.a,.id", [&](int n) { return fmt::format(fmt::runtime(item), n); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.jq);
    auto r = run({"api", "/items", "--paginate", "--jq", row.jq});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, array_of(row.element));
  }
  EXPECT_EQ(fake.request_count(), std::size(rows) * 2);
}

// A platform that answers two full pages in turn (A on odd pages, B on even)
// is left at the first page seen before: A and B once each, nothing more
// asked. (Past the eighth page it answers [] so that a walk that would not
// stop ends anyway.)
TEST_F(Api, PaginateStopsAtAnyPageSeenBefore) {
  fake.on("GET", "/items", [](const RecordedRequest& r) {
    const int page = page_of(r);
    return Reply{.body = page > 8 ? "[]" : numbers_page(page % 2)};
  });
  auto r = run({"api", "/items", "--paginate"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, joined({1, 0}));
  EXPECT_EQ(fake.request_count(), 3u);
}

// What --paginate holds is bounded by the walk's bound: past it the command
// fails with its own message, naming the bound and the page, and prints no
// partial array.
TEST_F(Api, PaginateRefusesToHoldMoreThanItsBound) {
  // What three pages count: each page's elements, held as texts.
  std::size_t three = 0;
  for (int n = 1; n <= 3; ++n) {
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) texts.push_back(std::to_string(n * 100 + i));
    three += api::page_held_bytes(texts);
  }
  ScopedWalkBound bound(three);
  // New pages without end (but for [] past the eighth, so that a walk without
  // the bound ends too).
  fake.on("GET", "/items",
          [](const RecordedRequest& r) { return Reply{.body = page_of(r) > 8 ? "[]" : numbers_page(page_of(r))}; });
  auto r = run({"api", "/items", "--paginate"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, fmt::format("错误: --paginate 合并的响应超过上限 {} 字节（page=4）；请缩小查询范围，或用 page "
                               "参数分段获取\n\n",
                               three));
  EXPECT_EQ(fake.request_count(), 4u);

  // Exactly at the bound still succeeds.
  FakePlatform just;
  just.on("GET", "/items",
          [](const RecordedRequest& r) { return Reply{.body = page_of(r) < 4 ? numbers_page(page_of(r)) : "[]"}; });
  auto ok = run_handler({"api", "/items", "--paginate"}, just);
  ASSERT_EQ(ok.exit, 0) << ok.err;
  EXPECT_EQ(ok.out, joined({1, 2, 3}));
}

// The bound counts the bytes read, so what the walk holds must stay near
// them: elements kept with spare capacity (the writer reserves for the worst
// escaping) would hold several times the bound. Measured as the heap in use
// while the platform answers, between the second page and the one after the
// last.
TEST_F(Api, PaginateHoldsAboutTheBytesItRead) {
  constexpr int kPages = 40;
  const std::string item = "\"" + std::string(1000, 'x') + "\"";
  std::string page = "[";
  for (int i = 0; i < 100; ++i) page += (i ? "," : "") + item;
  page += "]";
  std::atomic<std::size_t> at_second{0}, at_end{0};
  const auto in_use = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  fake.on("GET", "/items", [&](const RecordedRequest& r) {
    const int n = page_of(r);
    if (n == 2) at_second = in_use();
    if (n > kPages) {
      at_end = in_use();
      return Reply{.body = "[]"};
    }
    // Distinct pages, so that none is taken for a repeat.
    std::string body = page;
    body.replace(2, std::to_string(n).size(), std::to_string(n));
    return Reply{.body = body};
  });
  auto r = run({"api", "/items", "--paginate"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), static_cast<std::size_t>(kPages + 1));
  const std::size_t read_after_first = (kPages - 1) * page.size();
  ASSERT_GT(at_end.load(), at_second.load());
  EXPECT_LT(at_end.load() - at_second.load(), 2 * read_after_first);
}

// Fields of random keys, some repeated across -f and -F: the body has each
// key once, sorted, with the value of its last -F (typed), else its last -f.
TEST_F(Api, RepeatedFieldKeysTakeTheirLastValueAndFieldsOverRawFields) {
  fake.on("POST", "/f", Reply{.body = "{}"});
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> args = {"api", "/f"};
    std::map<std::string, std::string> raw, typed;
    std::vector<std::pair<char, std::string>> given;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      const std::string key = fmt::format("k{}", rng() % 9);
      const std::string value = rng() % 2 ? std::to_string(i) : fmt::format("v{}", i);
      const bool is_typed = rng() % 2 == 0;
      (is_typed ? typed : raw)[key] = value;
      given.emplace_back(is_typed ? 'F' : 'f', key + "=" + value);
    }
    // -f and -F interleaved at random, each kind in its own order: the order
    // between the two kinds does not count.
    std::vector<std::pair<char, std::string>> line;
    std::size_t next_f = 0, next_F = 0;
    auto next_of = [&](char kind, std::size_t& at) {
      while (at < given.size() && given[at].first != kind) ++at;
      return at < given.size() ? &given[at++] : nullptr;
    };
    for (std::size_t left = given.size(); left > 0; --left) {
      const auto* g = rng() % 2 ? next_of('f', next_f) : next_of('F', next_F);
      if (!g) g = next_of('f', next_f);
      if (!g) g = next_of('F', next_F);
      line.push_back(*g);
    }
    for (const auto& [flag, text] : line) args.insert(args.end(), {std::string("-") + flag, text});
    std::map<std::string, std::string> want;
    for (const auto& [k, v] : raw) want[k] = "\"" + v + "\"";
    for (const auto& [k, v] : typed) want[k] = v.starts_with('v') ? "\"" + v + "\"" : v;
    std::string body = "{";
    for (const auto& [k, v] : want) body += (body.size() > 1 ? "," : "") + ("\"" + k + "\":" + v);
    body += "}";
    auto r = run(args);
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(fake.requests().size(), seed);
    EXPECT_EQ(fake.requests().back().body, body) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quarn::test
