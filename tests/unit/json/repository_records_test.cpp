// Repository records and their detail parts: round trips, type errors, rankings,
// named readers and field writers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/records/enums.h"
#include "api/records/repo_details.h"
#include "api/records/repos.h"
#include "json/reader.h"
#include "json/value.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using json::to_value;
using json::write_compact;
using record_testing::error_of;
using record_testing::out;

// The input keys are already in alphabetical order, so apart from line breaks the output differs
// in two places: second_languages, being null, is gone, and the time 0001-01-01T00:00:00Z is
// written as an object whose valid is false.
TEST(RepositoryRecords, FullRepositoryRoundTrip) {
  const char* body = R"({"access":"Master","created_at":"c","description":"d",
    "display_module":{"activity":true,"contributors":false},"flags":"f","fork_count":-3,
    "forked_from_repo":{"path":"g/r","resource_type":1,"root_id":9},"freeze":false,"id":"42",
    "languages":{"color":"#fff","language":"C++"},"last_updated_at":"0001-01-01T00:00:00Z",
    "mark_count":0,"name":"r","path":"g/r","pinned":true,"second_languages":null,"stared":true,
    "status":1,"tags":[1,"x",{"k":null},null],"topics":"a,b","visibility_level":"Public","web_url":"w"})";
  Repos4User r = decode<Repos4User>(body);
  // Checks the decoded values themselves, since equal text alone wouldn't show that the number 1
  // and the name Master reached the right constants.
  EXPECT_EQ(r.status, kRepoArchived);
  EXPECT_EQ(*r.access, AccessRole::Master);
  // Both nulls in tags must survive, because tags holds free JSON. Dropping nulls applies to the
  // members of the record, not to what lies inside such a value.
  EXPECT_EQ(write_compact(to_value(r)),
            R"({"access":"Master","created_at":"c","description":"d","display_module":{"activity":true,)"
            R"("contributors":false},"flags":"f","fork_count":-3,"forked_from_repo":{"path":"g/r",)"
            R"("resource_type":1,"root_id":9},"freeze":false,"id":"42","languages":{"color":"#fff",)"
            R"("language":"C++"},"last_updated_at":{"valid":false},"mark_count":0,"name":"r","path":"g/r",)"
            R"("pinned":true,"stared":true,"status":1,"tags":[1,"x",{"k":null},null],"topics":"a,b",)"
            R"("visibility_level":"Public","web_url":"w"})");
  // The same object read as the base record skips the user members.
  EXPECT_EQ(to_value(decode<Repos4UserBase>(body)).find("access"), nullptr);
  // The body does contain both keys, so a null result here means that the base record skipped
  // them.
  EXPECT_EQ(to_value(decode<Repos4UserBase>(body)).find("stared"), nullptr);
}

// The full messages are compared, so a change in wording or in the way columns are counted breaks
// these checks.
TEST(RepositoryRecords, TypeErrorsNameWhatWasExpected) {
  // An array of language objects is taken as the array form of one language.
  EXPECT_EQ(error_of<Repos4User>(R"({"languages":[{"color":"c"}]})"),
            "invalid type: map, expected a string at line 1 column 14");
  // The number is consumed before it is refused: six characters come first and 42 ends at the
  // eighth.
  EXPECT_EQ(error_of<Repos4User>(R"({"id":42})"), "invalid type: integer `42`, expected a string at line 1 column 8");
  EXPECT_EQ(error_of<Repos4User>(R"({"star_count":"3"})"),
            "invalid type: string \"3\", expected i64 at line 1 column 17");
  // An array is refused before its bracket is consumed. The bracket would be character 11, so the
  // message says 10.
  EXPECT_EQ(error_of<Repos4User>(R"({"topics":["a"]})"),
            "invalid type: sequence, expected a string at line 1 column 10");
  EXPECT_EQ(error_of<RankDetailWithIncr>(R"({"weight_score":1.5})"),
            "invalid type: floating point `1.5`, expected i64 at line 1 column 19");
  // A null list element is not read as an empty record. Null stands for absence only where a
  // member may be missing.
  EXPECT_EQ(error_of<std::vector<Repos4UserBase>>(R"([null])"),
            "invalid type: null, expected struct Repos4UserBase at line 1 column 5");
  // Matching is by exact case, and the message lists the accepted names.
  EXPECT_EQ(error_of<Repos4User>(R"({"visibility_level":"public"})"),
            "unknown variant `public`, expected one of `Private`, `Public`, `Secret` at line 1 column 28");
}

// Presence decides what is written, not the value: the zero increase_star and the empty rank_list
// stay, the null rank_list goes.
TEST(RepositoryRecords, RankingsAndPresentZeros) {
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":[{"increase_star":0,"id":"1"}],"updated_at":"u"})"),
            R"({"rank_list":[{"id":"1","increase_star":0}],"updated_at":"u"})");
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":[]})"), R"({"rank_list":[]})");
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":null})"), "{}");
  // The array form fills date, language and rank_type in that order, and the record is still
  // written as an object with named keys.
  EXPECT_EQ(out<RankLanguageList>(R"(["2024-01-01",["C","Go"],"daily"])"),
            R"({"date":"2024-01-01","language":["C","Go"],"rank_type":"daily"})");
}

TEST(RepositoryDetailRecords, ForksTrendsAndAssets) {
  EXPECT_EQ(out<ListForks>(R"({"forks":null})"), "{}");
  EXPECT_EQ(out<ListForks>(R"({"forks":[]})"), R"({"forks":[]})");
  // The repeat is an error even though both lists are empty and equal. It is raised when the
  // second key ends, at column 19, before its value is read.
  EXPECT_EQ(error_of<ListForks>(R"({"forks":[],"forks":[]})"), "duplicate field `forks` at line 1 column 19");
  EXPECT_EQ(out<RepoContribTrend>(R"({"repo_data":[{"w":1,"c":2}],"users_data":[{"author":{"user_name":"u"},
              "weeks":[{"a":5,"d":-1}]}],"meta":{"gen_hash":"h"}})"),
            R"({"meta":{"gen_hash":"h"},"repo_data":[{"c":2,"w":1}],"users_data":[{"author":{"user_name":"u"},)"
            R"("weeks":[{"a":5,"d":-1}]}]})");
  // The unknown referrer is skipped without an error, and the negative size passes unchanged.
  EXPECT_EQ(out<std::vector<AssetRecords>>(R"([{"record_type":"repo_release","referrer":"x","size_in_byte":-1}])"),
            R"([{"record_type":"repo_release","size_in_byte":-1}])");
  EXPECT_EQ(error_of<std::vector<AssetRecords>>(R"([{"id":1}])"),
            "invalid type: integer `1`, expected a string at line 1 column 8");
  // The value 5 is an integer but not one of the five allowed numbers, so the message differs from
  // the one for a wrong kind. Its column is one past the digit, 19 instead of 18.
  EXPECT_EQ(error_of<Slugs>(R"({"resource_type":5})"),
            "invalid value: 5, expected one of: 0, 1, 2, 3, 4 at line 1 column 19");
}

// Two values share this text, and the named reader stops after the first. A caller that expects a
// single value has to call finish, which throws here because of the [1] left over.
TEST(RepositoryRecords, NamedReadersLeaveTheRestOfTheTextToTheCaller) {
  json::Reader r(R"({"id":"1","stared":true} [1])");
  Repos4User u = deserialize_repos4_user(r);
  EXPECT_EQ(*u.id, "1");
  EXPECT_EQ(write_compact(serialize_repos4_user(u)), R"({"id":"1","stared":true})");
  EXPECT_THROW(r.finish(), json::JsonError);
  json::Reader b(R"({"id":"2","stared":true})");
  // The base reader and writer are used as a pair: stared is skipped on reading, so only id is
  // left to write.
  EXPECT_EQ(write_compact(serialize_repos4_user_base(deserialize_repos4_user_base(b))), R"({"id":"2"})");
}

// The writers share one object, and the expected text follows the order of the calls, so moving a
// call changes the result.
TEST(RepositoryDetailRecords, FieldWritersPutOneKeyAndNullWhenAbsent) {
  json::Object o;
  serialize_repo_language_field(o, "second_languages", RepoLanguage{.color = "c", .language = std::nullopt});
  // An absent value writes the key with null. That differs from a whole record, where an absent
  // member leaves no key behind.
  serialize_display_module_field(o, std::nullopt);
  serialize_slugs_field(o, Slugs{.resource_type = ResourceType{3}});
  // The second week has nothing set but keeps its place in the list as {}, so the positions of the
  // weeks don't shift.
  serialize_week_list_field(o, "weeks", std::vector<Week>{Week{.a = 1}, Week{}});
  EXPECT_EQ(write_compact(json::Value(std::move(o))),
            R"({"second_languages":{"color":"c"},"display_module":null,"forked_from_repo":{"resource_type":3},)"
            R"("weeks":[{"a":1},{}]})");
}

}  // namespace
}  // namespace quarn::api
