#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/reader.h"
#include "json/writer.h"

namespace quarn::json {
namespace {

TEST(JsonWriter, PrettySortsKeysAtEveryLevelWithTwoSpaceIndent) {
  Value v = parse(R"({"b":1,"a":[true,null,{"z":1,"y":[]}],"c":{}})");
  EXPECT_EQ(write_pretty(v),
            "{\n"
            "  \"a\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"y\": [],\n"
            "      \"z\": 1\n"
            "    }\n"
            "  ],\n"
            "  \"b\": 1,\n"
            "  \"c\": {}\n"
            "}\n");
}

TEST(JsonWriter, OrderedAndCompactKeepInsertionOrder) {
  Value v = parse(R"({"b":1,"a":{"d":2,"c":3}})");
  EXPECT_EQ(write_pretty_ordered(v), "{\n  \"b\": 1,\n  \"a\": {\n    \"d\": 2,\n    \"c\": 3\n  }\n}\n");
  EXPECT_EQ(write_compact(v), R"({"b":1,"a":{"d":2,"c":3}})");
  EXPECT_EQ(write_pretty(Value("x")), "\"x\"\n");
}

TEST(JsonWriter, SortsByBytesNotByLocale) {
  Value v = parse(R"({"b":1,"B":2,"_":3,"é":4,"a":5})");
  EXPECT_EQ(write_compact(parse(write_pretty(v))), R"({"B":2,"_":3,"a":5,"b":1,"é":4})");
}

struct FloatCase {
  double value;
  const char* text;
};

TEST(JsonWriter, FloatsAreShortestRoundTripWithAPointOrExponent) {
  const FloatCase cases[] = {{3.0, "3.0"},
                             {1.5, "1.5"},
                             {-2.0, "-2.0"},
                             {0.0, "0.0"},
                             {-0.0, "-0.0"},
                             {0.1, "0.1"},
                             {1e16, "1e16"},
                             {1e15, "1000000000000000.0"},
                             {1.5e20, "1.5e20"},
                             {1e-7, "1e-7"},
                             {0.0001, "0.0001"},
                             {123456.789, "123456.789"},
                             // Either side of where small numbers switch to the exponent.
                             {1e-5, "0.00001"},
                             {1e-6, "1e-6"},
                             {1.5e-5, "0.000015"},
                             {1.5e-6, "1.5e-6"},
                             {5e-324, "5e-324"},
                             {1.7976931348623157e308, "1.7976931348623157e308"}};
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text);
    EXPECT_EQ(parse(c.text).as_double(), c.value) << c.text;
  }
  EXPECT_EQ(format_double(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, StringsAreEscapedAndInvalidUtf8IsReplaced) {
  std::string out;
  append_quoted(out, std::string("q\"b\\n\n\t\x01\x1f\x7f/é", 13));
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\n\\t\\u0001\\u001f\x7f/é\"");
  out.clear();
  append_quoted(out,
                "a\xff"
                "b\xc3");
  EXPECT_EQ(out,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
  // What the writer emits always reads back.
  EXPECT_EQ(parse(out).as_string(),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(JsonWriter, RoundTripsParsedText) {
  const char* text = R"({"a":[1,-2,3.25,"\u0001\"",true,null,{"b":18446744073709551615}]})";
  Value v = parse(text);
  EXPECT_EQ(parse(write_compact(v)), v);
  EXPECT_EQ(parse(write_pretty(v)), v);
  EXPECT_EQ(write_compact(v), R"({"a":[1,-2,3.25,"\u0001\"",true,null,{"b":18446744073709551615}]})");
}

TEST(JsonValue, LookupAndEquality) {
  Value v = parse(R"({"a":{"b":[10,20]}})");
  EXPECT_EQ(v["a"]["b"][1].as_int(), 20);
  EXPECT_TRUE(v["missing"]["x"][3].is_null());
  EXPECT_EQ(v.find("a")->find("b")->as_array().size(), 2u);
  EXPECT_EQ(v.find("zz"), nullptr);
  EXPECT_NE(parse("1"), parse("1.0"));
  EXPECT_EQ(parse(R"({"a":1,"b":2})"), parse(R"({"b":2,"a":1})"));
  Object o;
  o.insert_or_assign("k", 1);
  o.insert_or_assign("j", 2);
  o.insert_or_assign("k", 3);
  EXPECT_EQ(write_compact(Value(o)), R"({"k":3,"j":2})");
  o.sort_keys();
  EXPECT_EQ(write_compact(Value(o)), R"({"j":2,"k":3})");
}

}  // namespace
}  // namespace quarn::json
