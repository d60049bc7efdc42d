#include "core/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api/records/issues.h"
#include "core/context.h"
#include "json/reader.h"
#include "util/error.h"

namespace quarn::core {
namespace {

json::Value J(std::string_view text) { return json::parse(text); }

TEST(OutputJson, PrettySortedWithAndWithoutFilter) {
  json::Value v = J(R"({"b":[1,{"d":null,"c":"中"}],"a":{}})");
  const char* pretty =
      "{\n"
      "  \"a\": {},\n"
      "  \"b\": [\n"
      "    1,\n"
      "    {\n"
      "      \"c\": \"中\",\n"
      "      \"d\": null\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(render_json(v, std::nullopt), pretty);
  EXPECT_EQ(render_json(v, "."), pretty);
  EXPECT_EQ(render_json(v, ".b,.a"),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": \"中\",\n"
            "      \"d\": null\n    }\n  ]\n}\n");
  EXPECT_EQ(render_json(J(R"({"z":1,"a":2})"), std::nullopt, JsonKeyOrder::Declared),
            "{\n  \"z\": 1,\n  \"a\": 2\n}\n");
}

TEST(OutputJson, StringResultsPrintBareOnlyThroughTheFilter) {
  json::Value s = J(R"("line \"one\"\n")");
  EXPECT_EQ(render_json(s, std::nullopt), "\"line \\\"one\\\"\\n\"\n");
  for (const char* e : {"", "  ", "."}) EXPECT_EQ(render_json(s, std::string(e)), "line \"one\"\n\n") << e;
  json::Value rec = J(R"({"name":"仓库","tags":["x"]})");
  EXPECT_EQ(render_json(rec, ".name"), "仓库\n");
  EXPECT_EQ(render_json(J(R"([{"name":"a"},{"name":"b"}])"), ".name"), "[\n  \"a\",\n  \"b\"\n]\n");
  EXPECT_EQ(render_json(rec, ".missing"), "null\n");
}

TEST(OutputJson, TextFormMatchesTheValueForm) {
  const char* doc = R"({"items":[{"name":"a","id":2},{"name":"b"}],"title":"t","n":1.5})";
  for (std::optional<std::string> jq :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{".title"},
        std::optional<std::string>{".items[].name"}, std::optional<std::string>{".items.id,.n"}})
    EXPECT_EQ(render_json_text(doc, jq), render_json(J(doc), jq)) << jq.value_or("<none>");
  EXPECT_EQ(render_json_text(R"("s")", std::string(".")), "s\n");
  EXPECT_THROW(render_json_text("{", std::nullopt), json::JsonError);
}

// A context over captured streams.
struct Captured {
  util::StringOutput out, err;
  util::StringInput in;
  util::Streams streams() { return {&out, &err, &in}; }
};

TEST(OutputJson, PrintsCodecTypesAndObjects) {
  Captured io;
  Context plain({.json = true}, io.streams());
  print_json(plain, std::vector<std::string>{"b", "a"});
  Context filtered({.jq = std::string(".k")}, io.streams());
  print_json(filtered, json::Value(json::Object{{"k", json::Value("v")}}));
  EXPECT_EQ(io.out.text(), "[\n  \"b\",\n  \"a\"\n]\nv\n");
}

TEST(OutputJson, ContextSuppliesTheFilter) {
  Captured io;
  Context with({.jq = std::string(".name")}, io.streams());
  Context without({.json = true}, io.streams());
  print_json(with, J(R"({"name":"x"})"));
  print_json(without, J(R"({"name":"x"})"));
  print_json(with, std::vector<std::string>{"a"});
  EXPECT_EQ(io.out.text(), "x\n{\n  \"name\": \"x\"\n}\n[\n  null\n]\n");
}

TEST(OutputJson, JsonIsWrittenExactlyEvenOnATerminal) {
  util::StringOutput out(true), err(true);
  util::StringInput in;
  Context ctx({.json = true}, {&out, &err, &in});
  print_json_text(ctx, R"({"t":"\u001b[2J"})");
  EXPECT_EQ(out.text(), "{\n  \"t\": \"\\u001b[2J\"\n}\n");
  Context bare({.jq = std::string(".t")}, {&out, &err, &in});
  print_json_text(bare, R"({"t":"a\u001bb"})");
  EXPECT_NE(out.text().find("a\x1b"
                            "b\n"),
            std::string::npos);
}

// A bad expression is refused when the run's context is made, before any
// command could send a request, and nothing is printed.
TEST(OutputJson, BadExpressionIsRefusedBeforeTheCommandRuns) {
  Captured io;
  EXPECT_THROW(Context({.jq = std::string("name")}, io.streams()), Error);
  EXPECT_EQ(io.out.text(), "");
}

// An array is written an element at a time, exactly as its parsed whole is:
// generated texts of every shape, with and without a filter that keeps all.
TEST(OutputJson, ArraysWrittenAnElementAtATimeMatchTheWholeValue) {
  std::mt19937 rng(1228);
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    switch (depth > 3 ? rng() % 4 : rng() % 7) {
      case 0: return "null";
      case 1: return rng() % 2 ? "true" : "false";
      case 2: return std::to_string(static_cast<int>(rng() % 2000) - 1000) + (rng() % 3 ? "" : ".5e1");
      case 3: return "\"s\\u00e9\\n" + std::to_string(rng() % 100) + "\"";
      case 4:
      case 5: {
        std::string out = "[";
        for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i) out += (i ? " , " : "") + gen(depth + 1);
        return out + "]";
      }
      default: {
        std::string out = "{";
        // Keys out of order and repeated: sorted on output, the later kept.
        for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i)
          out += (i ? "," : "") + std::string("\"k") + std::to_string(rng() % 3) + "\":" + gen(depth + 1);
        return out + "}";
      }
    }
  };
  for (int round = 0; round < 300; ++round) {
    std::string text = "[";
    for (int i = 0, n = static_cast<int>(rng() % 5); i < n; ++i) text += (i ? ",\n" : " ") + gen(1);
    text += "]";
    SCOPED_TRACE(text);
    for (auto order : {JsonKeyOrder::Sorted, JsonKeyOrder::Declared}) {
      const std::string whole = render_json(json::parse(text), std::nullopt, order);
      EXPECT_EQ(render_json_text(text, std::nullopt, order), whole);
      EXPECT_EQ(render_json_text(text, std::string("."), order), whole);
    }
  }
}

// A JSON text of every shape: objects with keys out of order and repeated,
// arrays, strings with escapes and non-ASCII text, numbers of every kind.
std::function<std::string(int)> json_texts(std::mt19937& rng) {
  return [&rng](int depth) {
    std::function<std::string(int)> gen = [&](int d) -> std::string {
      // Mostly objects at the top, where filters select members.
      switch (d > 3 ? rng() % 4 : d == 0 && rng() % 2 ? 7 : rng() % 8) {
        case 0: return "null";
        case 1: return rng() % 2 ? "true" : "false";
        case 2: return std::to_string(static_cast<int>(rng() % 2000) - 1000) + (rng() % 3 ? "" : ".5e1");
        case 3: return rng() % 2 ? "\"s\\u00e9\\n\\\"" + std::to_string(rng() % 100) + "\"" : "\"中\"";
        case 4:
        case 5: {
          std::string out = "[";
          for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i) out += (i ? " , " : "") + gen(d + 1);
          return out + "]";
        }
        default: {
          std::string out = "{";
          for (int i = 0, n = static_cast<int>(rng() % 5); i < n; ++i)
            out += (i ? "," : "") + std::string("\"") + "abc"[rng() % 3] + "\":" + gen(d + 1);
          return out + "}";
        }
      }
    };
    return gen(depth);
  };
}

// Straight from the text, the output is what the parsed whole prints, for
// every shape, filter and key order: values and filtered results, strings
// bare only as the whole result of a filter, repeated keys in their first
// place with their last value.
TEST(OutputJson, TextWrittenAsItIsReadPrintsWhatTheParsedValuePrints) {
  std::mt19937 rng(5150);
  auto gen = json_texts(rng);
  auto path = [&] {
    std::string p;
    for (unsigned i = 0, n = 1 + rng() % 2; i < n; ++i) {
      p += '.';
      if (rng() % 5 == 0) {
        p += "[]";
      } else {
        p += "abc"[rng() % 3];
        if (rng() % 3 == 0) p += "[]";
      }
    }
    return p;
  };
  for (int round = 0; round < 1000; ++round) {
    const std::string text = gen(0);
    std::optional<std::string> jq;
    if (round % 4 == 1) jq = ".";
    if (round % 4 >= 2) jq = path();
    if (round % 4 == 3)
      for (unsigned i = 0, n = 1 + rng() % 2; i < n; ++i) *jq += "," + (rng() % 5 == 0 ? std::string(".") : path());
    SCOPED_TRACE(text + " with " + jq.value_or("<none>"));
    for (auto order : {JsonKeyOrder::Sorted, JsonKeyOrder::Declared})
      ASSERT_EQ(render_json_text(text, jq, order), render_json(J(text), jq, order));
  }
}

// An output that keeps the size of every write it is given.
class WriteSizes final : public util::Output {
 public:
  bool is_terminal() const override { return false; }
  std::string text;
  std::vector<std::size_t> sizes;
  // The largest write after the first.
  std::size_t largest_later() const { return sizes.size() < 2 ? 0 : *std::max_element(sizes.begin() + 1, sizes.end()); }

 protected:
  void write_through(std::string_view bytes) override {
    text.append(bytes);
    sizes.push_back(bytes.size());
  }
};

// Output larger than its text is written in pieces as it is made, each about
// 64 KiB, once no more than the text's size was held, so that it is never
// held whole; a text that turns out malformed, however late, is refused
// before anything is written.
TEST(OutputJson, LargeOutputIsWrittenInPiecesAsItIsMade) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string text = "[";
  for (int i = 0; i < 50000; ++i) text += (i ? "," : "") + std::string(R"({"b":[1,2],"a":"x"})");
  text += "]";
  const std::string whole = render_json(J(text), std::nullopt);
  ASSERT_GT(whole.size(), 20 * kPiece);
  util::StringOutput err;
  util::StringInput in;
  for (const std::optional<std::string>& jq :
       {std::optional<std::string>{}, std::optional<std::string>{"."}, std::optional<std::string>{".a,.b"}}) {
    SCOPED_TRACE(jq.value_or("<none>"));
    WriteSizes out;
    Context ctx({.jq = jq, .json = true}, {&out, &err, &in});
    print_json_text(ctx, text);
    EXPECT_EQ(out.text, render_json(J(text), jq));
    ASSERT_FALSE(out.sizes.empty());
    EXPECT_LE(out.sizes[0], text.size() + 2 * kPiece);
    EXPECT_LE(out.largest_later(), 2 * kPiece);
  }
  // Broken at its end, and nested past the reader's limit there.
  std::string broken = text, deep = text;
  broken.insert(broken.size() - 1, ",}");
  deep.insert(deep.size() - 1, "," + std::string(200, '[') + std::string(200, ']'));
  for (const auto& [late, error] : {std::pair{broken, "expected value"}, std::pair{deep, "recursion limit exceeded"}})
    for (const std::optional<std::string>& jq : {std::optional<std::string>{}, std::optional<std::string>{".a"}}) {
      SCOPED_TRACE(jq.value_or("<none>"));
      WriteSizes out;
      Context ctx({.jq = jq, .json = true}, {&out, &err, &in});
      try {
        print_json_text(ctx, late);
        ADD_FAILURE() << "no error";
      } catch (const json::JsonError& e) {
        EXPECT_EQ(e.reason(), error);
      }
      EXPECT_EQ(out.sizes.size(), 0u);
    }
}

// A list of records printed as JSON is written straight from the records, a
// piece at a time, byte for byte what their values print, with and without a
// filter; an array value is written a piece at a time too.
TEST(OutputJson, RecordListsAreWrittenInPiecesAsTheirValuesPrint) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::vector<api::Issue> issues(20000);
  for (std::size_t i = 0; i < issues.size(); ++i) {
    issues[i].number = std::to_string(i);
    issues[i].title = "Issue \"" + std::to_string(i) + "\" 中";
    if (i % 3 == 0) issues[i].comment_count = static_cast<std::int64_t>(i);
    if (i % 5 == 0) issues[i].labels = std::vector<api::Label>(2);
  }
  util::StringOutput err;
  util::StringInput in;
  for (const std::optional<std::string>& jq :
       {std::optional<std::string>{}, std::optional<std::string>{"."}, std::optional<std::string>{".title"},
        std::optional<std::string>{".number,.labels"}}) {
    SCOPED_TRACE(jq.value_or("<none>"));
    const json::Value value = json::to_value(issues);
    const std::string want = render_json(value, jq);
    for (bool as_value : {false, true}) {
      WriteSizes out;
      Context ctx({.jq = jq, .json = true}, {&out, &err, &in});
      if (as_value) print_json(ctx, value);
      else print_json(ctx, issues);
      EXPECT_EQ(out.text, want) << as_value;
      EXPECT_LE(*std::max_element(out.sizes.begin(), out.sizes.end()), 2 * kPiece) << as_value;
    }
  }
  WriteSizes out;
  Context ctx({.json = true}, {&out, &err, &in});
  print_json(ctx, std::vector<api::Issue>{});
  print_json(ctx, issues[5]);
  EXPECT_EQ(out.text, "[]\n" + render_json(json::to_value(issues[5]), std::nullopt));
}

TEST(OutputFormat, Sizes) {
  struct Case {
    std::int64_t n;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {-512, "-512 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1023.9 KB"},
      {1048576, "1.0 MB"},
      {1LL << 50, "1024.0 TB"},
      {-1536, "-1.5 KB"},
      {INT64_MIN, "-8388608.0 TB"},
      {INT64_MAX, "8388607.9 TB"},
      {(1LL << 30) * 3 / 2, "1.5 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_size(c.n), c.text) << c.n;
}

TEST(OutputFormat, Timestamps) {
  EXPECT_EQ(format_timestamp("2024-01-02T03:04:05Z"), "2024-01-02 03:04:05");
  EXPECT_EQ(format_timestamp("2024-01-02T11:04:05+08:00"), "2024-01-02 11:04:05");
  EXPECT_EQ(format_timestamp("2024-01-02 11:04:05.5-07:00"), "2024-01-02 11:04:05");
  EXPECT_EQ(format_timestamp("yesterday"), "");
  EXPECT_EQ(format_optional_timestamp(std::nullopt), std::nullopt);
  EXPECT_EQ(format_optional_timestamp(std::string("bad")), std::string());
  EXPECT_EQ(format_optional_number(std::nullopt), "-");
  EXPECT_EQ(format_optional_number(-42), "-42");
}

TEST(OutputFormat, RelativeTimes) {
  auto base = util::parse_rfc3339("2024-06-01T12:00:00Z")->unix_seconds();
  util::UnixTime now{base, 0};
  auto ago = [&](std::int64_t s) { return format_relative_time_at(util::format_rfc3339_utc(base - s), now); };
  EXPECT_EQ(ago(59), "刚刚");
  EXPECT_EQ(ago(60), "约 1 分钟前");
  EXPECT_EQ(ago(86399), "约 23 小时前");
  EXPECT_EQ(ago(29 * 86400), "约 4 周前");
  EXPECT_EQ(ago(30 * 86400), "约 1 个月前");
  EXPECT_EQ(ago(364 * 86400), "约 12 个月前");
  EXPECT_EQ(ago(365 * 86400), "约 1 年前");
  EXPECT_EQ(ago(-3600), "刚刚");
  // The offset is honoured: the same instant written in +08:00.
  EXPECT_EQ(format_relative_time_at(std::string("2024-06-01T19:30:00+08:00"), now), "约 30 分钟前");
  EXPECT_EQ(format_relative_time_at(std::string("yesterday"), now), "yesterday");
  EXPECT_EQ(format_relative_time_at(std::string(""), now), "-");
  EXPECT_EQ(format_relative_time(std::nullopt), "-");
}

// Feeds `input` to confirm_yes_no and returns the answer and what was asked.
std::pair<bool, std::string> ask(const std::string& input, bool skip = false) {
  util::StringOutput out;
  util::StringInput in(input);
  bool answer = confirm_yes_no("删除仓库 g/r？", skip, out, in);
  return {answer, out.text()};
}

TEST(OutputConfirm, OnlyExactYesAfterTrimming) {
  EXPECT_EQ(ask("yes\n"), (std::pair<bool, std::string>{true, "删除仓库 g/r？ (yes/no): "}));
  for (const char* yes : {"yes", "  yes  \n", "yes\r\n", "\tyes\u3000\n"}) EXPECT_TRUE(ask(yes).first) << yes;
  for (const char* no : {"y\n", "Yes\n", "YES\n", "\n", "", "no\n", "ye s\n", "yes yes\n"})
    EXPECT_FALSE(ask(no).first) << no;
  // Only the first line counts.
  EXPECT_FALSE(ask("no\nyes\n").first);
  // The skip flag answers without asking.
  EXPECT_EQ(ask("", true), (std::pair<bool, std::string>{true, ""}));
}

// An input whose read fails.
class FailingInput final : public util::Input {
 public:
  bool is_terminal() const override { return false; }
  std::optional<std::string> read_line() override { throw Error("Is a directory (os error 21)"); }
  std::string read_all() override { throw Error("Is a directory (os error 21)"); }
};

TEST(OutputConfirm, ReadFailureIsAnError) {
  util::StringOutput out;
  FailingInput in;
  try {
    confirm_yes_no("x", false, out, in);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("os error"), std::string::npos) << e.message();
  }
}

TEST(OutputConfirm, RefusalPrintsCancelledOnStandardError) {
  Captured io;
  io.in = util::StringInput("no\n");
  Context ctx({}, io.streams());
  EXPECT_FALSE(confirm_or_cancel(ctx, "删除？", false));
  EXPECT_EQ(io.out.text(), "删除？ (yes/no): ");
  EXPECT_EQ(io.err.text(), "已取消\n");
}

}  // namespace
}  // namespace quarn::core
