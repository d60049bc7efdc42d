/*
 * Checks the JSON reader from two sides: parse, which turns a whole text into a Value, and the
 * pull calls of Reader, where the caller opens a container, asks for the next element or key, and
 * then reads or skips the value itself. parse_error and skip_error turn a thrown JsonError into
 * text, so that the tables can compare reason and position together. Nesting is tested on both
 * paths, since values that are read have a depth limit and skipped ones do not. Seeded random
 * objects and very large ones pin down key order, repeated keys and equality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

namespace quarn::json {
namespace {

// Only a JsonError is turned into text; another exception would fail the test by itself. The
// fallback equals none of the expected messages, so a text that parses by mistake shows up as a
// mismatch.
std::string parse_error(std::string_view text) {
  try {
    parse(text);
  } catch (const JsonError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(JsonReader, ParsesEveryKindKeepingIntegersApartFromFloats) {
  // The blanks around the outer object are part of the check. 18446744073709551615 is 2^64 - 1 and
  // fits only the unsigned form, while 2.0 and 1e3 are whole in value but count as floats because
  // of the point and the exponent.
  Value v =
      parse(R"( {"n":null,"t":true,"f":false,"i":-5,"u":18446744073709551615,"d":2.0,"e":1e3,"s":"x","a":[],"o":{}} )");
  ASSERT_TRUE(v.is_object());
  EXPECT_TRUE(v["n"].is_null());
  EXPECT_TRUE(v["t"].as_bool());
  EXPECT_FALSE(v["f"].as_bool());
  EXPECT_EQ(v["i"].as_int(), -5);
  EXPECT_EQ(v["u"].as_uint(), 18446744073709551615ull);
  EXPECT_TRUE(v["d"].is_double());
  EXPECT_EQ(v["d"].as_double(), 2.0);
  EXPECT_TRUE(v["e"].is_double());
  EXPECT_EQ(v["s"].as_string(), "x");
  EXPECT_TRUE(v["a"].as_array().empty());
  EXPECT_TRUE(v["o"].as_object().empty());
  // Insertion order is kept for the ordered writer.
  EXPECT_EQ(v.as_object().entries().front().first, "n");
}

TEST(JsonReader, WholeNumbersBeyondSixtyFourBitsAndNegativeZeroAreFloats) {
  // The kind follows the range: up to 2^63 - 1 is signed, from 2^63 to 2^64 - 1 unsigned, and a
  // whole number past either end, such as -2^63 - 1 or 2^64, becomes a double.
  EXPECT_TRUE(parse("9223372036854775807").is_int());
  EXPECT_TRUE(parse("9223372036854775808").is_uint());
  EXPECT_EQ(parse("-9223372036854775808").as_int(), INT64_MIN);
  EXPECT_TRUE(parse("-9223372036854775809").is_double());
  EXPECT_TRUE(parse("18446744073709551616").is_double());
  // An integer zero has no sign, so only a double can keep the minus, which signbit then shows.
  Value z = parse("-0");
  ASSERT_TRUE(z.is_double());
  EXPECT_TRUE(std::signbit(z.as_double()));
}

TEST(JsonReader, RepeatedKeyInFreeValueKeepsFirstPlaceAndLastValue) {
  Value v = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_EQ(v.as_object().size(), 2u);
  EXPECT_EQ(v.as_object().entries()[0].first, "a");
  EXPECT_EQ(v["a"].as_int(), 3);
}

TEST(JsonReader, DecodesEscapesAndSurrogatePairs) {
  Value v = parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000z")");
  // The first 15 bytes are nine single characters, two bytes for U+00E9 and four for U+1F600, the
  // latter joined from the pair d83d de00. The NUL is appended as a counted string because a plain
  // literal would end at it.
  EXPECT_EQ(v.as_string(), std::string("a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80", 15) + std::string(1, '\0') + "z");
}

struct SyntaxCase {
  const char* text;
  const char* message;
};

class JsonSyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntaxErrors, ReportTheReadersMessageWithPosition) {
  EXPECT_EQ(parse_error(GetParam().text), GetParam().message) << GetParam().text;
}

// Columns start at 1. At the end of the text the column is that of the last byte, so an empty text
// gives 0 and "nul" gives 3, while "nulx" fails on the x at 4. Some faults are reported later than
// they occur: 1e400 after its last digit, column 5, and a bad UTF-8 byte at column 2 on the
// closing quote, column 3. A high surrogate followed by x is reported at the x, where a second
// escape had to start.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"   ", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"{} x", "trailing characters at line 1 column 4"},
        SyntaxCase{"{}\n\n  {}", "trailing characters at line 3 column 3"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"nulx", "expected ident at line 1 column 4"}, SyntaxCase{"[x]", "expected value at line 1 column 2"},
        SyntaxCase{"01", "invalid number at line 1 column 2"}, SyntaxCase{"-x", "invalid number at line 1 column 2"},
        SyntaxCase{"1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1.x", "invalid number at line 1 column 3"},
        SyntaxCase{"1e", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"\"\\x\"", "invalid escape at line 1 column 3"},
        SyntaxCase{"\"\\u12g4\"", "invalid escape at line 1 column 6"},
        SyntaxCase{"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        SyntaxCase{"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        SyntaxCase{"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{"\xff", "expected value at line 1 column 1"}));

TEST(JsonReader, AcceptsOneHundredTwentySevenLevelsAndRefusesTheNext) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_NO_THROW(parse(ok));
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string objs;
  for (int i = 0; i < 128; ++i) objs += "{\"a\":";
  EXPECT_EQ(parse_error(objs + "1" + std::string(128, '}')).rfind("recursion limit exceeded", 0), 0u);
}

TEST(JsonReader, HundredThousandOpenBracketsFailWithoutCrashing) {
  std::string text(100000, '[');
  EXPECT_EQ(parse_error(text), "recursion limit exceeded at line 1 column 128");
  // Skipping has no depth limit, so this runs through all the brackets and throws only because the
  // text ends before they are closed.
  Reader r(text);
  EXPECT_THROW(r.skip_value(), JsonError);
}

// finish is what catches text behind the skipped value, such as the x after a complete value in
// the table below; skip_value alone stops right behind the value.
std::string skip_error(std::string_view text) {
  try {
    Reader r(text);
    r.skip_value();
    r.finish();
  } catch (const JsonError& e) {
    return e.what();
  }
  return "<no error>";
}

// `n` nested levels alternating between arrays and objects, holding `inner`.
std::string nested(int n, std::string_view inner) {
  std::string open, close;
  for (int i = 0; i < n; ++i) {
    open += i % 2 ? "{\"k\":" : "[";
    close += i % 2 ? '}' : ']';
  }
  // The closers were added in opening order, so they must be reversed to put the innermost first:
  // for n = 2 they are "]}" and turn into "}]".
  std::reverse(close.begin(), close.end());
  return open + std::string(inner) + close;
}

TEST(JsonReader, SkipsValuesOfAnyDepthAndLeavesTheDepthAsItWas) {
  const std::string huge = "[" + nested(100000, "[1,{\"a\":null},\"s\",true,-2.5e3]") + ",7]";
  Reader r(huge);
  r.begin_array();
  ASSERT_TRUE(r.array_next());
  r.skip_value();
  // Only the outer array is still open, so one level is in use; the skipped ones have been given
  // back.
  EXPECT_EQ(r.depth_left(), Reader::kMaxDepth - 1);
  ASSERT_TRUE(r.array_next());
  // Reading 7 proves that the skip stopped exactly behind its value. The array_next that then
  // returns false closes the outer array and frees its level.
  EXPECT_EQ(r.read_number().i, 7);
  EXPECT_FALSE(r.array_next());
  EXPECT_EQ(r.depth_left(), Reader::kMaxDepth);
  EXPECT_NO_THROW(r.finish());
  // The levels a skip passes through do not count against what is read next.
  std::string text = "[" + nested(1000, "0") + "," + std::string(126, '[') + std::string(126, ']') + "]";
  // The outer array takes one level and the 126 brackets the rest, 127 in total. This fits only if
  // the skip left the count as it was.
  Reader again(text);
  again.begin_array();
  ASSERT_TRUE(again.array_next());
  again.skip_value();
  ASSERT_TRUE(again.array_next());
  EXPECT_NO_THROW(again.read_value());
  EXPECT_FALSE(again.array_next());
}

struct DeepSkipCase {
  std::string text;
  std::string error;
};

class DeepSkipErrors : public ::testing::TestWithParam<DeepSkipCase> {};

// Example from the table: nested(1000, "1") has 3000 opening bytes, the 1 and 1000 closers, 4001
// in all, so an x behind it is at column 4002. Cut to 3999 bytes it keeps 998 closers, which
// leaves the outer array and the object inside it open; the "]" added at column 4000 then meets an
// object, hence the message that asks for a brace.
TEST_P(DeepSkipErrors, AreReportedWhereTheyStand) { EXPECT_EQ(skip_error(GetParam().text), GetParam().error); }

// A thousand plain brackets put the fault at column 1001 onward; the mixed
// nesting is 500 "[" and 500 "{\"k\":" (3000 bytes) before its inner value.
INSTANTIATE_TEST_SUITE_P(
    JsonReader, DeepSkipErrors,
    ::testing::Values(DeepSkipCase{std::string(1000, '[') + "1,]", "trailing comma at line 1 column 1003"},
                      DeepSkipCase{std::string(1000, '[') + "1 2", "expected `,` or `]` at line 1 column 1003"},
                      DeepSkipCase{std::string(1000, '[') + "tru]", "expected ident at line 1 column 1004"},
                      DeepSkipCase{std::string(1000, '['), "EOF while parsing a list at line 1 column 1000"},
                      DeepSkipCase{nested(1000, "01"), "invalid number at line 1 column 3002"},
                      DeepSkipCase{nested(1000, "{\"a\" 1}"), "expected `:` at line 1 column 3006"},
                      DeepSkipCase{nested(1000, "{1:2}"), "key must be a string at line 1 column 3002"},
                      DeepSkipCase{nested(1000, "\"\\q\""), "invalid escape at line 1 column 3003"},
                      DeepSkipCase{nested(1000, "1").substr(0, 3999) + "]",
                                   "expected `,` or `}` at line 1 column 4000"},
                      DeepSkipCase{nested(1000, "1") + "x", "trailing characters at line 1 column 4002"},
                      DeepSkipCase{std::string(1000, '[') + "\n  \"a\tb\"",
                                   "control character (\\u0000-\\u001F) found while "
                                   "parsing a string at line 2 column 5"}));

TEST(JsonReader, ReadValueStillRefusesTheHundredTwentyEighthLevel) {
  const std::string levels127 = std::string(127, '[') + std::string(127, ']');
  Reader ok(levels127);
  EXPECT_NO_THROW(ok.read_value());
  const std::string levels128 = nested(128, "0");
  Reader deep(levels128);
  try {
    deep.read_value();
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_EQ(e.reason(), "recursion limit exceeded");
  }
  // Nor does skipping first lift the limit of what is read after it.
  const std::string text = "[" + nested(1000, "0") + "," + levels127 + "]";
  // One level for the outer array plus 127 makes 128, one too many; with 126 brackets the same
  // shape is accepted in the test of skipping above.
  Reader after(text);
  after.begin_array();
  ASSERT_TRUE(after.array_next());
  after.skip_value();
  ASSERT_TRUE(after.array_next());
  EXPECT_THROW(after.read_value(), JsonError);
}

TEST(JsonReader, ErrorKeepsReasonAndPositionApart) {
  try {
    parse("[1,\n  2,,]");
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_EQ(e.reason(), "expected value");
    EXPECT_EQ(e.line(), 2u);
    EXPECT_EQ(e.column(), 5u);
    EXPECT_EQ(e.chain(), "expected value at line 2 column 5");
  }
}

TEST(JsonReader, PullInterfaceWalksContainers) {
  Reader r(R"({"a":[1,"x"],"b":{"c":true}})");
  r.begin_object();
  std::string_view key;
  ASSERT_TRUE(r.object_next(key));
  EXPECT_EQ(key, "a");
  r.begin_array();
  ASSERT_TRUE(r.array_next());
  EXPECT_EQ(r.read_number().i, 1);
  ASSERT_TRUE(r.array_next());
  EXPECT_EQ(r.read_string(), "x");
  // The call that returns false also consumes the closing bracket, which is why the object can go
  // on with its next key.
  EXPECT_FALSE(r.array_next());
  ASSERT_TRUE(r.object_next(key));
  EXPECT_EQ(key, "b");
  // The value has to be consumed before the next key is asked for; skipping does that without
  // reading the inner object member by member.
  r.skip_value();
  EXPECT_FALSE(r.object_next(key));
  EXPECT_NO_THROW(r.finish());
}

TEST(JsonReader, DescribesValuesAsDecodeMessagesDo) {
  EXPECT_EQ(describe(parse("null")), "null");
  EXPECT_EQ(describe(parse("true")), "boolean `true`");
  EXPECT_EQ(describe(parse("-5")), "integer `-5`");
  EXPECT_EQ(describe(parse("2.0")), "floating point `2.0`");
  EXPECT_EQ(describe(parse("1e16")), "floating point `10000000000000000.0`");
  EXPECT_EQ(describe(parse("1.5")), "floating point `1.5`");
  EXPECT_EQ(describe(parse(R"("a\"b\n")")), R"(string "a\"b\n")");
  EXPECT_EQ(describe(parse("[]")), "sequence");
  EXPECT_EQ(describe(parse("{}")), "map");
}

}  // namespace
}  // namespace quarn::json

namespace quarn::json {
namespace {

// A reader that reads lone surrogate escapes (the lock file shared with other
// tools) reads each as U+FFFD and everything else as the strict reader does;
// the strict reader still refuses them with its own messages.
TEST(JsonReader, LoneSurrogatesReadAsReplacementOnlyWhenAsked) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* text;
    std::string lenient;
    const char* strict_error;
  } cases[] = {
      {R"("\ud800")", r, "unexpected end of hex escape at line 1 column 8"},
      {R"("\udfff")", r, "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("a\ud800b")", "a" + r + "b", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\ud83d\ude00")", r + "\xF0\x9F\x98\x80", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800\u0041")", r + "A", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800\n")", r + "\n", "unexpected end of hex escape at line 1 column 9"},
      {R"("\udc00\ud800")", r + r, "lone leading surrogate in hex escape at line 1 column 7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text, {.lone_surrogates = true}).as_string(), c.lenient) << c.text;
    EXPECT_EQ(parse_error(c.text), c.strict_error) << c.text;
  }
  // A pair is still a pair, and a key reads like any string.
  EXPECT_EQ(parse(R"("\ud83d\ude00")", {.lone_surrogates = true}).as_string(), "\xF0\x9F\x98\x80");
  Value o = parse(R"({"\ud800":1})", {.lone_surrogates = true});
  EXPECT_EQ(o.as_object().entries().at(0).first, r);
  // What is broken in other ways stays an error, with the strict message.
  for (const char* bad : {R"("\ud800\u")", R"("\ud800\u12g4")", R"("\ud800)", R"("\ud8")"}) {
    std::string lenient_error;
    try {
      parse(bad, {.lone_surrogates = true});
    } catch (const JsonError& e) {
      lenient_error = e.what();
    }
    EXPECT_FALSE(lenient_error.empty()) << bad;
    EXPECT_NE(parse_error(bad), "<no error>") << bad;
  }
}

// Equality of objects does not depend on key order, and it stays a pass
// over the keys (an object of 200,000 keys compares in well under a second).
TEST(JsonReader, ObjectsCompareEqualWhateverTheirKeyOrder) {
  std::uint64_t seed = 0x5eed1234;
  // A linear congruential generator with a fixed seed, so each run sees the same objects. The low
  // bits of such a generator repeat soon; the shift keeps the top 31.
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = next() % 60;
    std::vector<std::pair<std::string, int>> members;
    for (std::size_t i = 0; i < n; ++i) members.emplace_back("k" + std::to_string(next() % 1000), int(next() % 5));
    // The reader's rule for repeats: first place, last value.
    auto text_of = [](const std::vector<std::pair<std::string, int>>& m) {
      std::string t = "{";
      for (std::size_t i = 0; i < m.size(); ++i)
        t += (i ? "," : "") + ("\"" + m[i].first + "\":") + std::to_string(m[i].second);
      return t + "}";
    };
    Value a = parse(text_of(members));
    // The same members, their distinct keys in another order.
    std::map<std::string, int> last;
    for (const auto& [k, v] : members) last[k] = v;
    std::vector<std::pair<std::string, int>> shuffled(last.begin(), last.end());
    // Fisher-Yates shuffle: each position from the end swaps with one at or before it, as next() %
    // i stays within 0 to i - 1.
    for (std::size_t i = shuffled.size(); i > 1; --i) std::swap(shuffled[i - 1], shuffled[next() % i]);
    EXPECT_EQ(a, parse(text_of(shuffled))) << text_of(members);
    // With no members there is nothing to change, and the modulo below would divide by zero.
    if (shuffled.empty()) continue;
    auto changed = shuffled;
    changed[next() % changed.size()].second += 10;
    EXPECT_FALSE(a == parse(text_of(changed))) << text_of(changed);
    auto renamed = shuffled;
    // Generated keys are k and digits, so the x makes a key that no other member has.
    renamed[next() % renamed.size()].first += "x";
    EXPECT_FALSE(a == parse(text_of(renamed))) << text_of(renamed);
  }
  std::string big = "{", reversed = "{";
  constexpr int kBig = 200000;
  // The two texts hold the same keys in mirrored order; a linear search per key would need about 2
  // * 10^10 comparisons.
  for (int i = 0; i < kBig; ++i) {
    big += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":") + std::to_string(i);
    reversed += (i ? "," : "") + ("\"k" + std::to_string(kBig - 1 - i) + "\":") + std::to_string(kBig - 1 - i);
  }
  Value x = parse(big + "}"), y = parse(reversed + "}");
  EXPECT_EQ(x, y);
}

// Repeats in objects of any size keep the first place and take the last
// value (checked against a plain model), and a key repeated very many times
// costs no search per repeat.
TEST(JsonReader, RepeatedKeysOfAnyObjectKeepFirstPlaceAndLastValue) {
  std::uint64_t seed = 0xdedfeed;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = next() % 120;
    // Between 1 and 200 possible keys for up to 119 members: a small spread gives mostly repeats,
    // a large one few.
    const std::uint32_t spread = 1 + next() % 200;
    std::string text = "{";
    std::vector<std::pair<std::string, std::int64_t>> model;
    for (std::size_t i = 0; i < n; ++i) {
      std::string key = "k" + std::to_string(next() % spread);
      text += (i ? "," : "") + ("\"" + key + "\":") + std::to_string(i);
      auto it = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == key; });
      if (it == model.end()) model.emplace_back(key, std::int64_t(i));
      else it->second = std::int64_t(i);
    }
    const Value v = parse(text + "}");
    const auto& got = v.as_object().entries();
    ASSERT_EQ(got.size(), model.size()) << text;
    for (std::size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(got[i].first, model[i].first) << text;
      EXPECT_EQ(got[i].second.as_int(), model[i].second) << text;
    }
  }
  // Very many keys, one of them repeated; one key repeated very many times.
  std::string distinct = "{", repeated = "{\"z\":0";
  // i = 0 writes "b" and i = 1 writes "a", so the order after "z" is b, then a. The last even i is
  // 199998 and the last odd one 199999, the final values of b and a.
  for (int i = 0; i < 200000; ++i) {
    distinct += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    repeated += (i % 2 ? ",\"a\":" : ",\"b\":") + std::to_string(i);
  }
  const Value d = parse(distinct + ",\"k7\":-1}");
  const Value r = parse(repeated + "}");
  ASSERT_EQ(d.as_object().size(), 200000u);
  EXPECT_EQ(d.as_object().entries()[7].first, "k7");
  EXPECT_EQ(d["k7"].as_int(), -1);
  ASSERT_EQ(r.as_object().size(), 3u);
  EXPECT_EQ(r.as_object().entries()[1].first, "b");
  EXPECT_EQ(r["a"].as_int(), 199999);
  EXPECT_EQ(r["b"].as_int(), 199998);
}

TEST(JsonReader, RepeatedKeysAreFoundInLargeObjectsToo) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The repeat also changes the kind of the value, from the integer 7 to a string, and the entry
  // still keeps index 7.
  text += "\"k7\":\"last\"}";
  Value v = parse(text);
  EXPECT_EQ(v.as_object().size(), 40u);
  EXPECT_EQ(v["k7"].as_string(), "last");
  EXPECT_EQ(v.as_object().entries()[7].first, "k7");
}

}  // namespace
}  // namespace quarn::json
