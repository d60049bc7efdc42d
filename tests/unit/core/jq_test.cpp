/*
 * Pins down the small jq-like filter language: which paths are accepted, what they select and how
 * each bad expression is refused. Most checks go through one helper that evaluates an expression
 * over the parsed value and again over the raw text, so a table row states a single expected
 * result for both. Error checks likewise demand that both evaluators refuse the expression. A
 * seeded random test then adds the compiled filter to the comparison, applied to whole values and
 * element by element.
 */
#include "core/jq.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "json/reader.h"
#include "json/writer.h"
#include "util/error.h"

namespace quarn::core {
namespace {

json::Value J(std::string_view text) { return json::parse(text); }
std::string C(const json::Value& v) { return json::write_compact(v); }

// Every expression runs through both evaluators: over the parsed value and
// straight over the text; they must agree exactly.
std::string run(std::string_view doc, std::string_view expr) {
  std::string tree = C(apply_jq(J(doc), expr));
  std::string stream = C(apply_jq_text(doc, expr));
  // A mismatch is recorded without leaving the function, because the fatal form of this check
  // needs a void function; callers then compare the tree result.
  EXPECT_EQ(tree, stream) << "expr " << expr << " on " << doc;
  return tree;
}

// Returns the tree evaluator's message; the text evaluator must throw an Error too, but its
// wording is not compared. When nothing is thrown, the failure is recorded here and the caller
// gets an empty string.
std::string error_of(std::string_view expr) {
  try {
    apply_jq(J("{}"), expr);
  } catch (const Error& e) {
    EXPECT_THROW(apply_jq_text("{}", expr), Error);
    return e.message();
  }
  ADD_FAILURE() << "no error for " << expr;
  return "";
}

// `x` is an object, then an array, then absent, and the last record has no `name`, so one path
// meets every case in a single run.
const char* kRecords = R"([{"name":"a","id":1,"x":{"y":2}},{"name":"b","x":[{"y":3},{"y":4}]},{"id":3}])";

TEST(Jq, IdentityForms) {
  const char* doc = R"({"b":1,"a":[1,2]})";
  // The last form puts an ideographic space before the dot and a newline after it, so trimming has
  // to cover more than ASCII blanks.
  for (const char* e : {"", "   ", ".", " . ", "\u3000.\n"}) EXPECT_EQ(run(doc, e), C(J(doc))) << e;
  EXPECT_TRUE(jq_is_identity(" . "));
  EXPECT_FALSE(jq_is_identity(".a"));
}

TEST(Jq, FieldPaths) {
  struct Case {
    const char* doc;
    const char* expr;
    const char* want;
  } cases[] = {
      {R"({"name":"x"})", ".name", R"("x")"},
      {R"({"a":{"b":{"c":5}}})", ".a.b.c", "5"},
      {R"({"a":1})", ".missing", "null"},
      {R"({"a":"s"})", ".a.b", "null"},
      {R"({"a":null})", ".a.b.c", "null"},
      {kRecords, ".name", R"(["a","b",null])"},
      {kRecords, ".[].name", R"(["a","b",null])"},
      {kRecords, ".x.y", R"([2,[3,4],null])"},  // a field step maps over arrays at every level
      {R"({"items":[{"name":"p"},{"name":"q"}]})", ".items.name", R"(["p","q"])"},
      {R"({"items":[{"name":"p"},{"name":"q"}]})", ".items[].name", R"(["p","q"])"},
      {R"({"items":{"name":"p"}})", ".items[]", "null"},
      {R"({"a":1})", ".[]", "null"},
      {"[1,[2],{}]", ".[]", R"([1,[2],{}])"},
      {R"([{"0":"zero"},{"1":"one"}])", ".0", R"(["zero",null])"},  // digits are names, never indexes
      {R"({"a-b_c":7})", ".a-b_c", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.doc, c.expr), c.want) << c.expr << " on " << c.doc;
  // Iterating twice keeps the nesting: the inner arrays come back as arrays and are not spliced
  // into one list.
  EXPECT_EQ(run(R"({"a":[[1,2],[3]]})", ".a[].[]"), "[[1,2],[3]]");
  // The element 1 is no object, so its field step gives null and holds its place; dropping it
  // would shift the results against the input.
  EXPECT_EQ(run(R"({"a":[1,{"b":2}]})", ".a[].b"), "[null,2]");
}

TEST(Jq, MergedPaths) {
  // Members come out of the filter as the paths name them; printing sorts keys.
  EXPECT_EQ(run(kRecords, ".name,.id"), R"([{"name":"a","id":1},{"name":"b"},{"id":3}])");
  EXPECT_EQ(run(R"({"a":1,"b":2,"c":3})", ".b,.a"), R"({"b":2,"a":1})");
  EXPECT_EQ(run(R"({"a":1,"b":2})", ".a,."), R"({"a":1,"b":2})");
  // Each path keeps its own depth: `.a.b` rebuilds `a` with `b` alone, `.x` copies 3, and `y`,
  // which no path names, is left out.
  EXPECT_EQ(run(R"({"a":{"b":1,"c":2},"x":3,"y":4})", ".a.b,.x"), R"({"a":{"b":1},"x":3})");
  EXPECT_EQ(run(R"({"a":{"b":1,"c":2}})", ".a.b,.a.c,.a"), R"({"a":{"b":1,"c":2}})");
  // In a merged result a path that finds nothing adds no member, whereas `.missing` on its own
  // gives null.
  EXPECT_EQ(run(R"({"a":{"b":1,"c":2}})", ".a.b,.missing"), R"({"a":{"b":1}})");
  // Both paths iterate the same array and are joined by position: element 0 gathers `b` and `c`,
  // element 1 has only `c`.
  EXPECT_EQ(run(R"({"a":[{"b":1,"c":2},{"c":3}]})", ".a[].b,.a[].c"), R"({"a":[{"b":1,"c":2},{"c":3}]})");
  // `a` is present but is no array, so iterating it leaves null, while the absent `x` leaves
  // nothing at all.
  EXPECT_EQ(run(R"({"a":{"b":1}})", ".a[].b,.x"), R"({"a":null})");
  EXPECT_EQ(run(R"([{"a":1},{"b":2}])", ".[].a,.[].b"), R"([{"a":1},{"b":2}])");
  EXPECT_EQ(run(R"({"a":1})", ".[],.a"), R"({"a":1})");  // a bare "[]" adds nothing to an object
  // A path that keeps a member whole wins over one that iterates it, in
  // either order: the member is not an array, yet is copied.
  EXPECT_EQ(run(R"({"a":5})", ".a[],.a"), R"({"a":5})");
  EXPECT_EQ(run(R"({"a":5})", ".a,.a[]"), R"({"a":5})");
  EXPECT_EQ(run(R"({"a":{"b":1,"c":2}})", ".a.b,.a"), R"({"a":{"b":1,"c":2}})");
  // Scalars pass through a merged filter unchanged, where a single field path would turn them into
  // null.
  EXPECT_EQ(run("[1,2]", ".a,.b"), "[1,2]");
  EXPECT_EQ(run(R"("s")", ".a,.b"), R"("s")");
}

TEST(Jq, RepeatedKeysTakeTheLaterValue) {
  EXPECT_EQ(run(R"({"a":1,"a":2})", ".a"), "2");
  // Another member lies between the two `a` values, so reading straight from the text must still
  // let the later one replace what the first gave.
  EXPECT_EQ(run(R"({"a":{"x":1},"b":0,"a":{"x":2}})", ".a.x,.b"), R"({"a":{"x":2},"b":0})");
}

TEST(Jq, InputStaysUntouched) {
  json::Value v = J(kRecords);
  // Compared as text before and after, since a filter that moved members out of its argument could
  // still return the right result.
  std::string before = C(v);
  apply_jq(v, ".name,.x.y");
  apply_jq(v, ".[]");
  EXPECT_EQ(C(v), before);
}

TEST(Jq, ErrorsCarryTheTrimmedPiece) {
  const std::string dot_hint =
      "；仅支持 `.field` / `.a.b` / `.x,.y` / `.items[]` / `.[].field`，复杂查询请 pipe 到外部 `jq`";
  EXPECT_EQ(error_of("a"), "mini-jq 表达式 `a` 缺少前导 `.`" + dot_hint);
  // The trailing comma leaves an empty last piece, which is refused, although an expression that
  // is empty as a whole is the identity.
  EXPECT_EQ(error_of(".a,"), "mini-jq 表达式 `` 缺少前导 `.`" + dot_hint);
  EXPECT_EQ(error_of(".a, b "), "mini-jq 表达式 `b` 缺少前导 `.`" + dot_hint);
  for (const char* e : {"..", ".a.", ".a..b"})
    EXPECT_EQ(error_of(e), fmt::format("非法 mini-jq 路径 `{}`：字段路径不能为空", e)) << e;
  EXPECT_EQ(error_of("..a"), "非法 mini-jq 路径 `..a`：字段名不能为空");
  EXPECT_EQ(error_of(".a b"), "非法 mini-jq 路径 `.a b`：字段 `a b` 含非法字符；复杂查询请 pipe 到外部 `jq`");
  // The message names the field without its `[]`, so the suffix comes off before the characters
  // are checked.
  EXPECT_EQ(error_of(".名字[]"), "非法 mini-jq 路径 `.名字[]`：字段 `名字` 含非法字符；复杂查询请 pipe 到外部 `jq`");
  for (const char* e : {".a[0]", ".a[]b", ".a[][]", ".a]", ".[ x]"})
    EXPECT_EQ(error_of(e), fmt::format("非法 mini-jq 路径 `{}`：数组遍历仅支持字段后的 `[]`", e)) << e;
  // The first failing piece wins.
  EXPECT_EQ(error_of(".ok, .a.,x"), "非法 mini-jq 路径 `.a.`：字段路径不能为空");
}

TEST(Jq, ParsedSegments) {
  JqPath p = parse_jq_path(" .items[].name ");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (JqSegment{"items", true}));
  EXPECT_EQ(p[1], (JqSegment{"name", false}));
  // A bare `[]` is a segment without a name, while the identity is a path with no segments; the
  // two must stay distinct.
  EXPECT_EQ(parse_jq_path(".[]")[0], (JqSegment{std::nullopt, true}));
  EXPECT_TRUE(parse_jq_path(".").empty());
  EXPECT_EQ(parse_jq(".a,.b").size(), 2u);
}

// Random documents and expressions over a small alphabet of keys, so paths hit,
// miss, iterate and merge often: both evaluators must always agree.
TEST(Jq, EvaluatorsAgreeOnRandomInput) {
  std::mt19937 rng(12345);
  const char* keys[] = {"a", "b", "0", "x-y"};
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    // Below depth 3 only the scalar kinds 0 to 2 can be drawn, which ends the recursion. Kinds 4
    // and 5 both make objects, so these are twice as likely as arrays.
    int kind = static_cast<int>(rng() % (depth > 3 ? 3 : 6));
    switch (kind) {
      case 0: return std::to_string(rng() % 100);
      case 1: return "\"s\"";
      case 2: return "null";
      case 3: {
        std::string out = "[";
        for (unsigned i = 0, n = rng() % 4; i < n; ++i) out += (i ? "," : "") + gen(depth + 1);
        return out + "]";
      }
      default: {
        std::string out = "{";
        // Keys are drawn with replacement, so some objects repeat a key and exercise the
        // later-value rule.
        for (unsigned i = 0, n = rng() % 4; i < n; ++i)
          out += std::string(i ? "," : "") + "\"" + keys[rng() % 4] + "\":" + gen(depth + 1);
        return out + "}";
      }
    }
  };
  // Every step starts with its own dot, so `[]` can follow `.a[]` only as `.[]` and the generated
  // path is always valid.
  auto gen_path = [&] {
    std::string p;
    for (unsigned i = 0, n = 1 + rng() % 3; i < n; ++i) {
      p += '.';
      if (rng() % 4 == 0) {
        p += "[]";
      } else {
        p += keys[rng() % 4];
        if (rng() % 3 == 0) p += "[]";
      }
    }
    return p;
  };
  for (int round = 0; round < 400; ++round) {
    std::string doc = gen(0);
    std::string expr = gen_path();
    for (unsigned i = 0, n = rng() % 3; i < n; ++i) expr += "," + (rng() % 6 == 0 ? std::string(".") : gen_path());
    std::string tree = C(apply_jq(J(doc), expr));
    std::string stream = C(apply_jq_text(doc, expr));
    ASSERT_EQ(tree, stream) << expr << " on " << doc;
    // Compiled once, the same; and an array filtered element by element (as
    // pages are) is the array filtered whole.
    const JqFilter filter(expr);
    ASSERT_EQ(C(filter.apply(J(doc))), tree) << expr << " on " << doc;
    // The document becomes an element beside two others, so elements may be arrays themselves,
    // where filtering one by one could differ from filtering the whole.
    const json::Value array = J("[" + doc + "," + gen(0) + "," + gen(1) + "]");
    json::Array each;
    for (const auto& e : array.as_array()) each.push_back(filter.apply_to_element(e));
    ASSERT_EQ(C(json::Value(std::move(each))), C(filter.apply(array))) << expr << " on " << C(array);
  }
}

TEST(Jq, TextEvaluationReportsBadJson) {
  EXPECT_THROW(apply_jq_text(R"({"a":1,)", ".a"), json::JsonError);
  // Text after a complete value is an error as well, so the evaluator may not stop reading once
  // `.a` is found.
  EXPECT_THROW(apply_jq_text(R"({"a":1} x)", ".a"), json::JsonError);
  EXPECT_THROW(apply_jq_text(R"({"skip":[1,}, "a":1})", ".a"), json::JsonError);  // skipped parts are checked too
  // A bad expression is reported before the text is read.
  try {
    apply_jq_text("not json", "a");
    ADD_FAILURE();
  } catch (const json::JsonError&) {
    ADD_FAILURE() << "the text was read first";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("缺少前导"), std::string::npos);
  }
}

}  // namespace
}  // namespace quarn::core
