/*
 * Turns JSON text into a Value, writes it in pretty, ordered or compact form and compares the
 * bytes with literal text; numbers and strings also go straight to format_double and
 * append_quoted. Several tests parse the output again, so a failure there can come from the reader
 * as well as the writer. The compact form does not sort, which lets other tests use it to show the
 * key order an object holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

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
  // Pretty output is sorted, parsing keeps that order and compact writing shows it on one line.
  // The keys start with bytes 0x42, 0x5F, 0x61, 0x62 and 0xC3, so é comes last only if bytes
  // compare as unsigned.
  EXPECT_EQ(write_compact(parse(write_pretty(v))), R"({"B":2,"_":3,"a":5,"b":1,"é":4})");
}

struct FloatCase {
  double value;
  const char* text;
};

TEST(JsonWriter, FloatsAreShortestRoundTripWithAPointOrExponent) {
  // Plain digits hold from 1e-5 up to 1e15, while 1e-6 and 1e16 take the exponent. Whole numbers
  // keep ".0", as without it the text would read back as an integer.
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
    // The text comparison is what tells -0.0 from 0.0, since the two compare equal as doubles in
    // the next check.
    EXPECT_EQ(format_double(c.value), c.text);
    EXPECT_EQ(parse(c.text).as_double(), c.value) << c.text;
  }
  EXPECT_EQ(format_double(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, StringsAreEscapedAndInvalidUtf8IsReplaced) {
  std::string out;
  // The length is given by hand: eleven single bytes plus the two of é make 13. DEL and the slash
  // come out unescaped.
  append_quoted(out, std::string("q\"b\\n\n\t\x01\x1f\x7f/é", 13));
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\n\\t\\u0001\\u001f\x7f/é\"");
  out.clear();
  // The literal is split because b is a hex digit and would be taken into the \xff escape.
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

// Long strings of every kind of byte, the special ones placed around the
// writer's internal block edges: the text written is byte for byte what a
// plain escaper gives, and it reads back as the string (repaired).
TEST(JsonWriter, LongStringsEscapeAsAPlainEscaperDoes) {
  auto plain = [](std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes.
        // Continuation bytes and 0xFF match no pattern and get 0, which makes them invalid.
        std::size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::string_view seq = s.substr(i, len);
        bool ok = len > 0 && seq.size() == len;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(seq[k]) & 0xC0) == 0x80;
        // Overlong, surrogate and out-of-range forms are not UTF-8 either.
        if (ok && len == 2) ok = c >= 0xC2;
        if (ok && len == 3) {
          const unsigned char d = static_cast<unsigned char>(seq[1]);
          ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        if (ok && len == 4) {
          const unsigned char d = static_cast<unsigned char>(seq[1]);
          ok = c <= 0xF4 && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (ok) {
          out += seq;
          i += len;
        } else {
          // Only one byte is skipped, so the rest of a bad sequence is judged again: the surrogate
          // ED A0 80 becomes three replacement characters, not one.
          out += "\xEF\xBF\xBD";
          ++i;
        }
        continue;
      }
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) out += fmt::format("\\u{:04x}", c);
          else out += static_cast<char>(c);
      }
      ++i;
    }
    return out + "\"";
  };
  // No piece begins with a continuation byte, so the cut-off sequences can't be completed by
  // whatever follows them. The NUL needs a counted string, as a literal would end before it.
  const std::string pieces[] = {"a",    "\"",   "\\",       "\n",           std::string(1, '\0'),
                                "\x1f", "\x7f", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                                "\xff", "\xc3", "\xe4\xb8", "\xed\xa0\x80"};
  std::mt19937 rng(20261228);
  for (int round = 0; round < 60; ++round) {
    // Around one block, several blocks, and a plain run before a special byte at an edge.
    const std::size_t target = round < 20 ? 16384 - 10 + rng() % 20 : 1 + rng() % 70000;
    // Every third round leaves about four bytes for the random pieces: a target of 16384 starts
    // with 16380 x. The min keeps the unsigned subtraction from wrapping when the target is below
    // 4.
    std::string s(round % 3 == 0 ? target - std::min<std::size_t>(target, 4) : 0, 'x');
    while (s.size() < target) s += pieces[rng() % std::size(pieces)];
    std::string out;
    append_quoted(out, s);
    ASSERT_EQ(out, plain(s)) << "round " << round;
    EXPECT_EQ(write_compact(parse(out)), out) << "round " << round;
  }
}

// A long string is written into room of about its own size, not six times it
// (what the worst case of escaping would be): a request body of many
// megabytes is then held about twice, not eight times.
TEST(JsonWriter, ALongStringTakesRoomOfAboutItsOwnSize) {
  for (std::size_t mib : {1, 8}) {
    const std::string body(mib << 20, 'b');
    const std::string out = write_compact(Value(body));
    EXPECT_EQ(out.size(), body.size() + 2);
    // For 1 MiB the limit is 2,162,692 bytes, while six times the body would be 6,291,456.
    EXPECT_LE(out.capacity(), 2 * out.size() + 65536) << mib << " MiB";
  }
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
  // Missing keys and indexing into null yield null instead of failing, so lookups can be chained;
  // find reports absence with nullptr.
  EXPECT_TRUE(v["missing"]["x"][3].is_null());
  EXPECT_EQ(v.find("a")->find("b")->as_array().size(), 2u);
  EXPECT_EQ(v.find("zz"), nullptr);
  EXPECT_NE(parse("1"), parse("1.0"));
  EXPECT_EQ(parse(R"({"a":1,"b":2})"), parse(R"({"b":2,"a":1})"));
  Object o;
  o.insert_or_assign("k", 1);
  o.insert_or_assign("j", 2);
  // Assigning to an existing key changes the value but keeps its place, so k stays before j until
  // the keys are sorted.
  o.insert_or_assign("k", 3);
  EXPECT_EQ(write_compact(Value(o)), R"({"k":3,"j":2})");
  o.sort_keys();
  EXPECT_EQ(write_compact(Value(o)), R"({"j":2,"k":3})");
}

}  // namespace
}  // namespace quarn::json
