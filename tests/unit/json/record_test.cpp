/*
 * Checks how JSON text becomes records and records become JSON again. The records declared at the
 * top exist for these tests and between them cover strings, numbers, lists, maps, nested records,
 * free values, lenient scalars, nullable times and enumerations. decode fills a record from an
 * object, or from an array in declaration order; to_value gives a Value with sorted keys for
 * output, and encode_compact writes request text in declaration order. The tables run one text per
 * case through error_of or read_or_message and compare the whole result, so the wording and the
 * position of errors are fixed here.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "api/records/users.h"
#include "json/record.h"
#include "json/record_codec.h"

namespace quarn::json::test {

// The array form ["x",1] fills a, then b, so tests below depend on this order.
QUARN_RECORD(Child, "Child", (a, "a", std::string), (b, "b", std::int64_t));

// Ten members. Their number and order matter: the array-form test expects child and flag first,
// and the table of messages gives eleven nulls so that the last one is left over. The quoted name
// is what appears in "expected struct Sample".
QUARN_RECORD(Sample, "Sample", (child, "child", Child), (flag, "flag", bool), (free, "free", Value),
             (id, "id", std::string), (list, "list", std::vector<std::string>),
             (map, "map", std::map<std::string, std::string>), (n, "n", std::int64_t),
             (status, "status", api::RepoStatus), (visibility_level, "visibility_level", api::Visibility),
             (x, "x", double));

// Declared out of key order on purpose: bodies follow declaration order,
// output follows key order.
QUARN_RECORD(Body, "Body", (zeta, "zeta", bool), (alpha, "alpha", std::int64_t), (mid, "mid", std::string));

// Each member uses a type that accepts more than one JSON kind; the table of lenient reads shows
// what each takes and refuses.
QUARN_RECORD(Lenient, "Lenient", (i, "i", LenientInt), (b, "b", LenientBool), (l, "l", LenientTextList));

QUARN_RECORD(Timed, "Timed", (last_updated_at, "last_updated_at", NullableTime));

// The first three are enumerations with a text form, the last two are written as number codes.
// type is declared before resource_type, but sorted output puts it after.
QUARN_RECORD(Roles, "Roles", (access, "access", api::AccessRole),
             (member_channel, "member_channel", api::MemberChannel), (record_type, "record_type", api::AssetRecordType),
             (type, "type", api::UserType), (resource_type, "resource_type", api::ResourceType));

QUARN_RECORD_CODEC(Child, Sample, Body, Lenient, Timed, Roles)

namespace {

// The decoded record is thrown away; only the message counts. A text that decodes by mistake gives
// the fallback, which equals no expected message.
template <class T>
std::string error_of(std::string_view text) {
  try {
    decode<T>(text);
  } catch (const JsonError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(JsonRecord, ReadsObjectFormAndWritesPresentMembersSorted) {
  // The keys come unsorted and "other" is not declared, so the output check shows sorting and
  // skipping at once. The line break inside the text is plain JSON white space.
  Sample s = decode<Sample>(
      R"({"x":1,"n":-7,"id":"","flag":false,"list":[],"child":{"b":2},"free":{"k":[1,null]},
          "map":{"k":"v"},"status":2,"visibility_level":"Secret","other":[1,{"deep":true}]})");
  ASSERT_TRUE(s.x.has_value());
  // A whole number is accepted for a double member and is written back as 1.0.
  EXPECT_EQ(*s.x, 1.0);
  EXPECT_EQ(*s.n, -7);
  EXPECT_EQ(*s.id, "");  // an empty string is a value, not none
  EXPECT_EQ(*s.flag, false);
  EXPECT_TRUE(s.list->empty());
  // Absence is tracked at each level: child is present, its a is not.
  EXPECT_FALSE(s.child->a.has_value());
  EXPECT_EQ(s.status->code, 2);
  EXPECT_EQ(*s.visibility_level, api::Visibility::Secret);
  EXPECT_EQ(write_compact(to_value(s)),
            R"({"child":{"b":2},"flag":false,"free":{"k":[1,null]},"id":"","list":[],"map":{"k":"v"},"n":-7,)"
            R"("status":2,"visibility_level":"Secret","x":1.0})");
}

TEST(JsonRecord, NullAndAbsentAreNoneAndLeftOut) {
  Sample s = decode<Sample>(R"({"id":null,"child":null,"list":null,"free":null,"status":null})");
  // A null leaves the member unset, so the record equals one with nothing set.
  EXPECT_EQ(s, Sample{});
  EXPECT_EQ(write_compact(to_value(s)), "{}");
  EXPECT_EQ(decode<Sample>("{}"), Sample{});
  EXPECT_EQ(decode<Sample>("[]"), Sample{});
}

TEST(JsonRecord, UndeclaredAndCaseDifferentKeysAreSkippedEvenWhenRepeated) {
  // "ID" holds an integer: were keys matched without regard to case, this would be a type error
  // for id. Repeats are refused for declared keys only, so "extra" may come twice.
  Sample s = decode<Sample>(R"({"ID":5,"extra":1,"extra":{"a":[1,2]},"id":"x"})");
  EXPECT_EQ(*s.id, "x");
  EXPECT_EQ(write_compact(to_value(s)), R"({"id":"x"})");
  // Keys compare after their escapes are resolved.
  EXPECT_EQ(*decode<Sample>(R"({"i\u0064":"y"})").id, "y");
  // The escaped spelling makes the same key as plain id, so it is a repeat; column 19 is its
  // closing quote.
  EXPECT_EQ(error_of<Sample>(R"({"id":"a","i\u0064":"b"})"), "duplicate field `id` at line 1 column 19");
  // Skipped values must still be well-formed.
  EXPECT_EQ(error_of<Sample>(R"({"extra":[1,}]})"), "expected value at line 1 column 13");
}

TEST(JsonRecord, UndeclaredValuesAreSkippedAtAnyDepthButDeclaredOnesStayBounded) {
  // Even levels open an array and odd ones an object, 500 of each; the closers are added from
  // level 999 down to 0 so that they match.
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += i % 2 ? "{\"k\":" : "[";
  std::string close;
  for (int i = 999; i >= 0; --i) close += i % 2 ? "}" : "]";
  std::string value = deep + "[1,\"s\",{\"id\":2}]" + close;
  // The same deep value stands once in the outer record and once in the child, and what comes
  // after each still has to be read correctly.
  Sample s = decode<Sample>(R"({"id":"x","other":)" + value + R"(,"child":{"a":"y","more":)" + value + R"(},"n":3})");
  EXPECT_EQ(*s.id, "x");
  EXPECT_EQ(*s.child->a, "y");
  EXPECT_EQ(*s.n, 3);
  // Still checked: the fault is reported where it stands (the closing brace
  // after a comma, past the 9 bytes of {"other": and the 3000 of nesting).
  EXPECT_EQ(error_of<Sample>(R"({"other":)" + deep + "1,}"), "trailing comma at line 1 column 3012");
  // A value that is read (here the free-form member, one level inside the
  // record) keeps the limit of 127 open containers.
  EXPECT_NO_THROW(decode<Sample>(R"({"free":)" + std::string(126, '[') + std::string(126, ']') + "}"));
  // The key and its colon end at byte 8, and the record itself is the first open container, so the
  // 127th bracket is the 128th level: column 8 + 127 = 135.
  EXPECT_EQ(error_of<Sample>(R"({"free":)" + std::string(127, '[') + std::string(127, ']') + "}"),
            "recursion limit exceeded at line 1 column 135");
}

TEST(JsonRecord, ArrayFormTakesMembersInDeclarationOrder) {
  // An array shorter than the record is accepted here because no member is required; the slots not
  // given stay unset.
  Sample s = decode<Sample>(R"([{"a":"c"}, true])");
  EXPECT_EQ(*s.child->a, "c");
  EXPECT_EQ(*s.flag, true);
  EXPECT_FALSE(s.id.has_value());
  // Object and array form may be mixed in one list, and [] is a record with nothing set.
  auto list = decode<std::vector<Child>>(R"([["x",1],{"a":"y"},[]])");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(*list[0].b, 1);
  EXPECT_EQ(*list[1].a, "y");
  EXPECT_EQ(list[2], Child{});
}

TEST(JsonRecord, RequiredMembersMustBePresent) {
  // Required members are held as plain strings and not as optionals, so they are compared without
  // a dereference.
  api::User u = decode<api::User>(R"({"id":"1","username":"u","nickname":"n","email":"e","x":null})");
  EXPECT_EQ(u.username, "u");
  EXPECT_EQ(write_compact(to_value(u)), R"({"email":"e","id":"1","nickname":"n","username":"u"})");
  EXPECT_EQ(decode<api::User>(R"(["1","u","n","e"])").email, "e");
}

struct MessageCase {
  const char* text;
  const char* message;
};

class RecordMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RecordMessages, MatchThePlatformReadersWording) {
  EXPECT_EQ(error_of<Sample>(GetParam().text), GetParam().message) << GetParam().text;
}

// A wrong scalar is reported at its last character, a wrong list or object just before its
// bracket: 5 under "id" is at column 7, [1] at column 6. 2^63 is an integer out of range, but 2^64
// has already become a float, so its message says type and not value. A bad code right before the
// closing brace is reported on that brace, column 12 for 7; with a member following, as for -1, at
// the code's own end. The eleventh null starts at column 52, behind the bracket and ten times five
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordMessages,
    ::testing::Values(
        // wrong JSON type for each value word
        MessageCase{R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        MessageCase{R"({"id":-5})", "invalid type: integer `-5`, expected a string at line 1 column 8"},
        MessageCase{R"({"id":true})", "invalid type: boolean `true`, expected a string at line 1 column 10"},
        MessageCase{R"({"id":[1]})", "invalid type: sequence, expected a string at line 1 column 6"},
        MessageCase{R"({"id":{}})", "invalid type: map, expected a string at line 1 column 6"},
        MessageCase{R"({"n":12.0})", "invalid type: floating point `12.0`, expected i64 at line 1 column 9"},
        MessageCase{R"({"n":1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 8"},
        MessageCase{R"({"n":"12"})", "invalid type: string \"12\", expected i64 at line 1 column 9"},
        MessageCase{R"({"n":9223372036854775808})",
                    "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24"},
        MessageCase{R"({"n":18446744073709551616})",
                    "invalid type: floating point `18446744073709552000.0`, expected i64 at line 1 column 25"},
        MessageCase{R"({"x":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 8"},
        MessageCase{R"({"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
        MessageCase{R"({"list":"a"})", "invalid type: string \"a\", expected a sequence at line 1 column 11"},
        MessageCase{R"({"list":[null]})", "invalid type: null, expected a string at line 1 column 13"},
        MessageCase{R"({"map":[]})", "invalid type: sequence, expected a map at line 1 column 7"},
        MessageCase{R"({"map":{"k":1}})", "invalid type: integer `1`, expected a string at line 1 column 13"},
        MessageCase{R"({"child":5})", "invalid type: integer `5`, expected struct Child at line 1 column 10"},
        MessageCase{R"({"child":"x"})", "invalid type: string \"x\", expected struct Child at line 1 column 12"},
        MessageCase{"5", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
        MessageCase{"null", "invalid type: null, expected struct Sample at line 1 column 4"},
        MessageCase{"1.5", "invalid type: floating point `1.5`, expected struct Sample at line 1 column 3"},
        // repeated keys, array form
        MessageCase{R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
        MessageCase{R"({"id":null,"id":null})", "duplicate field `id` at line 1 column 15"},
        MessageCase{R"({"child":{"a":"x","a":"y"}})", "duplicate field `a` at line 1 column 21"},
        MessageCase{R"([null,null,null,null,null,null,null,null,null,null,null])",
                    "trailing characters at line 1 column 52"},
        // enumerations
        MessageCase{R"({"visibility_level":"public"})",
                    "unknown variant `public`, expected one of `Private`, `Public`, `Secret` at line 1 column 28"},
        MessageCase{R"({"visibility_level":1})", "expected value at line 1 column 21"},
        MessageCase{R"({"status":7})", "invalid value: 7, expected one of: 0, 1, 2 at line 1 column 12"},
        MessageCase{R"({"status":-1,"id":"x"})", "invalid value: -1, expected one of: 0, 1, 2 at line 1 column 12"},
        MessageCase{R"({"status":"1"})", "invalid type: string \"1\", expected i64 at line 1 column 13"},
        MessageCase{R"({"status":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 13"},
        // the whole text
        MessageCase{"{} {}", "trailing characters at line 1 column 4"},
        MessageCase{"{\n\"id\":\n5}", "invalid type: integer `5`, expected a string at line 3 column 1"}));

TEST(JsonRecord, RequiredMessages) {
  // With nothing given, the message names id, at the closing brace in column 2; the next case
  // lacks only email and ends at column 40.
  EXPECT_EQ(error_of<api::User>("{}"), "missing field `id` at line 1 column 2");
  EXPECT_EQ(error_of<api::User>(R"({"id":"1","username":"u","nickname":"n"})"),
            "missing field `email` at line 1 column 40");
  // A short array has no key to name, so the message gives the length found and the number needed.
  EXPECT_EQ(error_of<api::User>("[]"), "invalid length 0, expected struct User with 4 elements at line 1 column 2");
  EXPECT_EQ(error_of<api::User>(R"(["1","u"])"),
            "invalid length 2, expected struct User with 4 elements at line 1 column 9");
  // For a required member null is an error of type, not a missing member.
  EXPECT_EQ(error_of<api::User>(R"({"id":null})"), "invalid type: null, expected a string at line 1 column 10");
  EXPECT_EQ(error_of<std::vector<api::User>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
  // A null element is refused, although a null under the key of an optional member would leave
  // that member unset.
  EXPECT_EQ(error_of<std::vector<Child>>("[null]"), "invalid type: null, expected struct Child at line 1 column 5");
}

TEST(JsonRecord, NothingOfAFailedReadSurvives) {
  // The error is thrown; no partly filled record is handed out.
  EXPECT_THROW(decode<std::vector<Child>>(R"([{"a":"x"},{"b":"bad"}])"), JsonError);
}

TEST(JsonRecord, RequestBodiesAreCompactInDeclarationOrder) {
  Body b;
  EXPECT_EQ(encode_compact(b), "{}");
  b.mid = "m\"";
  b.zeta = false;
  b.alpha = 2;
  // Three writers, two orders: encode_compact and to_value_ordered follow the declaration, zeta,
  // alpha, mid, and to_value sorts by key. The false flag is written, since only unset members are
  // left out.
  EXPECT_EQ(encode_compact(b), R"({"zeta":false,"alpha":2,"mid":"m\""})");
  EXPECT_EQ(write_compact(to_value(b)), R"({"alpha":2,"mid":"m\"","zeta":false})");
  EXPECT_EQ(write_compact(to_value_ordered(b)), R"({"zeta":false,"alpha":2,"mid":"m\""})");
  EXPECT_EQ(decode<Body>(encode_compact(b)), b);
  std::vector<Body> list{b, Body{}};
  EXPECT_EQ(encode_compact(list), R"([{"zeta":false,"alpha":2,"mid":"m\""},{}])");
  // decode_value reads from a Value already in memory, here one with sorted keys, so the order of
  // keys does not matter to reading.
  EXPECT_EQ(decode_value<Body>(to_value(b)), b);
}

TEST(JsonRecord, KeptJsonValuesHoldSortedKeysInTheOutputForm) {
  // No level is sorted in the input: b comes before a, y before x and d before c, with x and y
  // inside a list. Sorting therefore has to reach through arrays as well as objects.
  Sample s = decode<Sample>(R"({"free":{"b":[{"y":1,"x":2}],"a":{"d":1,"c":2}}})");
  // The output value itself is sorted, not only its printed text, so that a
  // compact writer or a filter walking it sees the same order as the print.
  EXPECT_EQ(write_compact(to_value(s)), R"({"free":{"a":{"c":2,"d":1},"b":[{"x":2,"y":1}]}})");
  // Request bodies keep the value as it came.
  EXPECT_EQ(encode_compact(s), R"({"free":{"b":[{"y":1,"x":2}],"a":{"d":1,"c":2}}})");
  EXPECT_EQ(write_compact(to_value_ordered(s)), R"({"free":{"b":[{"y":1,"x":2}],"a":{"d":1,"c":2}}})");
}

// ---- lenient scalars ------------------------------------------------------

struct LenientCase {
  const char* text;
  const char* output;  // compact output of the record, or the error message
};

// The record `R` read from `text`, written compact; or the reader's message.
template <class R>
std::string read_or_message(const char* text) {
  // Output and message come back as the same kind of string, so one table can hold both good and
  // bad texts.
  try {
    return write_compact(to_value(decode<R>(text)));
  } catch (const JsonError& e) {
    return e.what();
  }
}

class LenientReads : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientReads, GiveValueOrMessage) {
  EXPECT_EQ(read_or_message<Lenient>(GetParam().text), GetParam().output) << GetParam().text;
}

// Texts for i and b are trimmed first, and U+3000 counts as blank. What is left empty means no
// value for i, but false for b. Integers other than 0, such as -1 and 2^64 - 1, are true. The
// words true and false are taken in mixed case, while yes is refused. In l a null becomes an empty
// text, other scalars their JSON form, and a list or object its compact JSON. An i out of range is
// worded differently as a number than as a text.
INSTANTIATE_TEST_SUITE_P(
    Table, LenientReads,
    ::testing::Values(
        LenientCase{R"({"i":" 42 "})", R"({"i":42})"}, LenientCase{"{\"i\":\"\\u3000 7\\t\"}", R"({"i":7})"},
        LenientCase{R"({"i":"   "})", "{}"}, LenientCase{R"({"i":""})", "{}"}, LenientCase{R"({"i":null})", "{}"},
        LenientCase{R"({"i":-5})", R"({"i":-5})"}, LenientCase{R"({"i":"+5"})", R"({"i":5})"},
        LenientCase{R"({"i":"4x"})", "parse 4x as i64: invalid digit found in string at line 1 column 9"},
        LenientCase{R"({"i":"-"})", "parse - as i64: invalid digit found in string at line 1 column 8"},
        LenientCase{R"({"i":"9223372036854775808"})",
                    "parse 9223372036854775808 as i64: number too large to fit in target type at line 1 column 26"},
        LenientCase{R"({"i":"-9223372036854775809"})",
                    "parse -9223372036854775809 as i64: number too small to fit in target type at line 1 column 27"},
        LenientCase{R"({"i":9223372036854775808})", "u64 9223372036854775808 overflows i64 at line 1 column 24"},
        LenientCase{R"({"i":1.5})",
                    "invalid type: floating point `1.5`, expected integer, string containing integer, empty string, "
                    "or null at line 1 column 8"},
        LenientCase{R"({"i":true})",
                    "invalid type: boolean `true`, expected integer, string containing integer, empty string, or "
                    "null at line 1 column 9"},
        LenientCase{R"({"i":[1]})",
                    "invalid type: sequence, expected integer, string containing integer, empty string, or null at "
                    "line 1 column 6"},
        LenientCase{R"({"b":" True "})", R"({"b":true})"}, LenientCase{R"({"b":"TRUE"})", R"({"b":true})"},
        LenientCase{R"({"b":"1"})", R"({"b":true})"}, LenientCase{R"({"b":"False"})", R"({"b":false})"},
        LenientCase{R"({"b":""})", R"({"b":false})"}, LenientCase{R"({"b":2})", R"({"b":true})"},
        LenientCase{R"({"b":0})", R"({"b":false})"}, LenientCase{R"({"b":-1})", R"({"b":true})"},
        LenientCase{R"({"b":18446744073709551615})", R"({"b":true})"}, LenientCase{R"({"b":null})", "{}"},
        LenientCase{R"({"b":"yes"})", "expected bool-like string, got yes at line 1 column 10"},
        LenientCase{R"({"b":0.5})",
                    "invalid type: floating point `0.5`, expected bool, string \"0\"/\"1\"/\"true\"/\"false\"/\"\", "
                    "integer 0/1, or null at line 1 column 8"},
        LenientCase{R"({"b":{}})",
                    "invalid type: map, expected bool, string \"0\"/\"1\"/\"true\"/\"false\"/\"\", integer 0/1, or "
                    "null at line 1 column 7"},
        LenientCase{R"({"l":[null,true,3,-4,1.5,2.0,"s",[1],{"a":1}]})",
                    R"({"l":["","true","3","-4","1.5","2.0","s","[1]","{\"a\":1}"]})"},
        // An object element reads as the text of the value as held: keys sorted,
        // a repeated key keeping its last value; numbers as the writer writes them.
        LenientCase{R"({"l":[{"b":1,"a":{"d":[{"z":0,"y":1}],"c":2},"b":3},1e20,-0.0]})",
                    R"({"l":["{\"a\":{\"c\":2,\"d\":[{\"y\":1,\"z\":0}]},\"b\":3}","1e20","-0.0"]})"},
        LenientCase{R"({"l":[]})", R"({"l":[]})"}, LenientCase{R"({"l":null})", "{}"},
        LenientCase{R"({"l":"x"})", "invalid type: string \"x\", expected a sequence at line 1 column 8"}));

// ---- nullable time ---------------------------------------------------------

class NullableTimeReads : public ::testing::TestWithParam<LenientCase> {};

TEST_P(NullableTimeReads, GiveValueOrMessage) {
  EXPECT_EQ(read_or_message<Timed>(GetParam().text), GetParam().output) << GetParam().text;
}

// A bare text gives an object with valid set to true, except the exact text of the second case,
// which gives valid false and no time. The comparison does not trim, so with blanks around it the
// same text is an ordinary time. In object form the members are taken as they come, so that time
// can be valid and a missing flag stays missing. A repeated key or a wrong type inside the object
// gives the one message that no form matched, placed on the outer closing brace.
INSTANTIATE_TEST_SUITE_P(
    Table, NullableTimeReads,
    ::testing::Values(LenientCase{R"({"last_updated_at":"2024-05-01T10:00:00Z"})",
                                  R"({"last_updated_at":{"time":"2024-05-01T10:00:00Z","valid":true}})"},
                      LenientCase{R"({"last_updated_at":"0001-01-01T00:00:00Z"})",
                                  R"({"last_updated_at":{"valid":false}})"},
                      LenientCase{R"({"last_updated_at":" 0001-01-01T00:00:00Z "})",
                                  R"({"last_updated_at":{"time":" 0001-01-01T00:00:00Z ","valid":true}})"},
                      LenientCase{R"({"last_updated_at":{"time":"0001-01-01T00:00:00Z","valid":true}})",
                                  R"({"last_updated_at":{"time":"0001-01-01T00:00:00Z","valid":true}})"},
                      LenientCase{R"({"last_updated_at":{"time":"t"}})", R"({"last_updated_at":{"time":"t"}})"},
                      LenientCase{R"({"last_updated_at":{"valid":null,"other":[1]}})", R"({"last_updated_at":{}})"},
                      LenientCase{R"({"last_updated_at":null})", "{}"},
                      LenientCase{R"({"last_updated_at":5})",
                                  "data did not match any variant of untagged enum Repr at line 1 column 21"},
                      LenientCase{R"({"last_updated_at":["t",true]})",
                                  "data did not match any variant of untagged enum Repr at line 1 column 30"},
                      LenientCase{R"({"last_updated_at":{"time":"a","time":"b"}})",
                                  "data did not match any variant of untagged enum Repr at line 1 column 43"},
                      LenientCase{R"({"last_updated_at":{"valid":"yes"}})",
                                  "data did not match any variant of untagged enum Repr at line 1 column 35"}));

// ---- enumerations ----------------------------------------------------------

TEST(JsonEnums, TextAndCodeEnumerationsReadAndWriteTheirWireForm) {
  Roles r = decode<Roles>(
      R"({"access":"Owner","member_channel":"direct_add","record_type":"unknown","type":4,"resource_type":0})");
  EXPECT_EQ(*r.access, api::AccessRole::Owner);
  EXPECT_EQ(*r.member_channel, api::MemberChannel::DirectAdd);
  EXPECT_EQ(*r.record_type, api::AssetRecordType::Unknown);
  EXPECT_EQ(write_compact(to_value(r)),
            R"({"access":"Owner","member_channel":"direct_add","record_type":"unknown","resource_type":0,"type":4})");
  // The object form, with the variant as key and null as value, reads as the plain text would.
  EXPECT_EQ(*decode<Roles>(R"({"access":{"Guest":null}})").access, api::AccessRole::Guest);
  EXPECT_EQ(api::display_name(api::Visibility::Secret), "VisibilitySecret");
  EXPECT_EQ(api::display_name(api::AssetRecordType::PullFile), "AssetPullFile");
  EXPECT_EQ(api::to_text(api::AssetRecordType::RepoCommit), "repo_commit");
  EXPECT_EQ(enum_from_text<api::Visibility>("Public"), api::Visibility::Public);
  // Matching is exact in case; a miss gives nullopt here, where decoding throws.
  EXPECT_EQ(enum_from_text<api::Visibility>("public"), std::nullopt);
}

// The object form names one unit variant: exactly one known key whose value
// is null. Any other value of that key, or a second member, is no value.
TEST(JsonEnums, ObjectFormHoldsExactlyOneVariantWithNull) {
  EXPECT_EQ(*decode<Roles>(R"({"access":{ "Owner" : null }})").access, api::AccessRole::Owner);
  // A wrong value under the key is reported where it starts, column 20. A second member is
  // reported at the end of the null before it, column 23, and an empty object at its closing
  // brace, column 12.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"access":{"Guest":1}})", "expected value at line 1 column 20"},
      {R"({"access":{"Guest":"x"}})", "expected value at line 1 column 20"},
      {R"({"access":{"Guest":{}}})", "expected value at line 1 column 20"},
      {R"({"access":{"Guest":[]}})", "expected value at line 1 column 20"},
      {R"({"access":{"Guest":false}})", "expected value at line 1 column 20"},
      {R"({"access":{"Guest":null,"Owner":null}})", "expected value at line 1 column 23"},
      {R"({"access":{}})", "expected value at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<Roles>(c.text), c.message) << c.text;
  EXPECT_TRUE(error_of<Roles>(R"({"access":{"Nobody":null}})").starts_with("unknown variant `Nobody`"));
}

// Every variant, in variant order: its wire text reads back to it, and the
// display name that tables print belongs to the same variant.
TEST(JsonEnums, EveryVariantHasItsTextAndDisplayName) {
  using api::AssetRecordType;
  using api::Visibility;
  // Each row is the variant, its wire text and its display name. Rows must stand in the order of
  // the enumeration, since the loop compares the row index with the variant's number.
  const std::vector<std::pair<Visibility, std::pair<const char*, const char*>>> vis = {
      {Visibility::Private, {"Private", "VisibilityPrivate"}},
      {Visibility::Public, {"Public", "VisibilityPublic"}},
      {Visibility::Secret, {"Secret", "VisibilitySecret"}}};
  for (std::size_t i = 0; i < vis.size(); ++i) {
    const auto& [v, names] = vis[i];
    EXPECT_EQ(static_cast<std::size_t>(v), i);
    EXPECT_EQ(api::to_text(v), names.first);
    EXPECT_EQ(api::display_name(v), names.second);
    EXPECT_EQ(enum_from_text<Visibility>(names.first), v);
  }
  // The wire text is lower case with underscores, the display name carries the Asset prefix; the
  // row index is checked as above.
  const std::vector<std::pair<AssetRecordType, std::pair<const char*, const char*>>> assets = {
      {AssetRecordType::SlugImg, {"slug_img", "AssetSlugImg"}},
      {AssetRecordType::SlugFile, {"slug_file", "AssetSlugFile"}},
      {AssetRecordType::RepoRelease, {"repo_release", "AssetRepoRelease"}},
      {AssetRecordType::RepoCommit, {"repo_commit", "AssetRepoCommit"}},
      {AssetRecordType::IssueImg, {"issue_img", "AssetIssueImg"}},
      {AssetRecordType::IssueFile, {"issue_file", "AssetIssueFile"}},
      {AssetRecordType::PullImg, {"pull_img", "AssetPullImg"}},
      {AssetRecordType::PullFile, {"pull_file", "AssetPullFile"}},
      {AssetRecordType::Unknown, {"unknown", "AssetUnknown"}}};
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const auto& [v, names] = assets[i];
    EXPECT_EQ(static_cast<std::size_t>(v), i);
    EXPECT_EQ(api::to_text(v), names.first);
    EXPECT_EQ(api::display_name(v), names.second);
    EXPECT_EQ(enum_from_text<AssetRecordType>(names.first), v);
  }
  // For roles and channels only the text is compared, in both directions, so the order of these
  // rows is free.
  const std::vector<std::pair<api::AccessRole, const char*>> roles = {
      {api::AccessRole::Unknown, "Unknown"},   {api::AccessRole::Guest, "Guest"},
      {api::AccessRole::Reporter, "Reporter"}, {api::AccessRole::Developer, "Developer"},
      {api::AccessRole::Master, "Master"},     {api::AccessRole::Owner, "Owner"}};
  for (const auto& [v, text] : roles) {
    EXPECT_EQ(api::to_text(v), text);
    EXPECT_EQ(enum_from_text<api::AccessRole>(text), v);
  }
  const std::vector<std::pair<api::MemberChannel, const char*>> channels = {
      {api::MemberChannel::Invite, "invite"},
      {api::MemberChannel::DirectAdd, "direct_add"},
      {api::MemberChannel::Transfer, "transfer"},
      {api::MemberChannel::AdminAdd, "admin_add"}};
  for (const auto& [v, text] : channels) {
    EXPECT_EQ(api::to_text(v), text);
    EXPECT_EQ(enum_from_text<api::MemberChannel>(text), v);
  }
}

TEST(JsonEnums, UnknownValuesNameEveryAcceptedOne) {
  // The accepted names are listed in variant order, so adding or moving a variant changes this
  // text.
  EXPECT_EQ(error_of<Roles>(R"({"record_type":"release"})"),
            "unknown variant `release`, expected one of `slug_img`, `slug_file`, `repo_release`, `repo_commit`, "
            "`issue_img`, `issue_file`, `pull_img`, `pull_file`, `unknown` at line 1 column 24");
  EXPECT_EQ(error_of<Roles>(R"({"access":"owner"})"),
            "unknown variant `owner`, expected one of `Unknown`, `Guest`, `Reporter`, `Developer`, `Master`, "
            "`Owner` at line 1 column 17");
  EXPECT_EQ(error_of<Roles>(R"({"member_channel":"x"})"),
            "unknown variant `x`, expected one of `invite`, `direct_add`, `transfer`, `admin_add` at line 1 column 21");
  // The code is read as a number first and then checked against the list; a miss is reported on
  // the character behind it, here the brace at column 10.
  EXPECT_EQ(error_of<Roles>(R"({"type":5})"), "invalid value: 5, expected one of: 0, 1, 2, 3, 4 at line 1 column 10");
  EXPECT_EQ(error_of<Roles>(R"({"resource_type":-1})"),
            "invalid value: -1, expected one of: 0, 1, 2, 3, 4 at line 1 column 20");
  // This number fails earlier, as too large for a 64-bit signed integer, so the message does not
  // list the codes and the position is the last digit.
  EXPECT_EQ(error_of<Roles>(R"({"type":9223372036854775808})"),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27");
  // An unknown key in the object form gets the same message as a plain text, at the key's closing
  // quote.
  EXPECT_EQ(error_of<Roles>(R"({"access":{"Boss":null}})"),
            "unknown variant `Boss`, expected one of `Unknown`, `Guest`, `Reporter`, `Developer`, `Master`, "
            "`Owner` at line 1 column 17");
  // Inside a list the character behind the code is the bracket, column 5, while the 3 itself is at
  // column 4.
  EXPECT_EQ(error_of<std::vector<api::RepoStatus>>("[0,3]"),
            "invalid value: 3, expected one of: 0, 1, 2 at line 1 column 5");
}

}  // namespace
}  // namespace quarn::json::test
