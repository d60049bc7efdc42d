/*
 * Decodes small JSON texts into API records and checks the exact text written back, or the exact
 * error message. Most checks go through two helpers: one runs text to record to json::Value to
 * compact text, the other turns a thrown JsonError into a comparable string. The expected strings
 * pin shared rules: a null or missing optional member is left out, an empty list stays, an unknown
 * member is skipped, and a record may also arrive as an array of its members by position. Later
 * tests call named readers, field writers, the request body helper and the pretty writer directly.
 * The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/badges.h"
#include "api/records/builds.h"
#include "api/records/commit_status.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/releases.h"
#include "api/records/repos.h"
#include "api/records/settings.h"

namespace quarn::api {
namespace {

using json::decode;
using json::encode_compact;
using json::to_value;
using json::write_compact;

// Makes the full trip in one call, so a single comparison covers both the reader and the writer of
// T. A decode that fails throws out of the helper and fails the calling test; texts that are meant
// to fail go through error_of.
template <class T>
std::string out(std::string_view body) {
  return write_compact(to_value(decode<T>(body)));
}

// Gives the message of the JsonError that decoding T raises, with its line and column. The decoded
// record is thrown away, and an exception of another type isn't caught here, so it fails the test.
template <class T>
std::string error_of(std::string_view text) {
  try {
    decode<T>(text);
  } catch (const json::JsonError& e) {
    return e.what();
  }
  // Reached when decoding succeeds. No expected message has this text, so input that is wrongly
  // accepted shows up as a mismatch.
  return "<no error>";
}

// The two download keys differ by one letter and are separate members, so each spelling must stay:
// the first asset carries x under one and y under the other. The input keys are out of order,
// while the output is alphabetical at both levels.
TEST(ReleaseRecords, BothDownloadKeysAreSeparateMembersAndOutputIsSorted) {
  const char* body = R"({"tag_name":"v1","id":"r1","author":{"username":"u","is_npc":false},
    "assets":[{"name":"a.tgz","size":10,"brower_download_url":"x","browser_download_url":"y"},
              {"brower_download_url":"only"}],"body":"b","created_at":"t"})";
  Release r = decode<Release>(body);
  // Ends the test on a wrong count, because the lines below index both elements.
  ASSERT_EQ(r.assets->size(), 2u);
  EXPECT_EQ(*(*r.assets)[0].brower_download_url, "x");
  EXPECT_EQ(*(*r.assets)[0].browser_download_url, "y");
  EXPECT_FALSE((*r.assets)[1].browser_download_url.has_value());
  EXPECT_EQ(write_compact(to_value(r)),
            R"({"assets":[{"brower_download_url":"x","browser_download_url":"y","name":"a.tgz","size":10},)"
            R"({"brower_download_url":"only"}],"author":{"is_npc":false,"username":"u"},"body":"b",)"
            R"("created_at":"t","id":"r1","tag_name":"v1"})");
}

// Null and a missing key both give an absent list, which is not written. An empty list is a
// present value and must come back as [].
TEST(ReleaseRecords, AssetsNullMissingOrEmpty) {
  EXPECT_EQ(out<Release>(R"({"assets":null})"), "{}");
  EXPECT_EQ(out<Release>(R"({})"), "{}");
  EXPECT_EQ(out<Release>(R"({"assets":[]})"), R"({"assets":[]})");
  // The column counts the characters read when the value is refused: six stand before the 5, so
  // the message says 7.
  EXPECT_EQ(error_of<Release>(R"({"id":5})"), "invalid type: integer `5`, expected a string at line 1 column 7");
  EXPECT_EQ(error_of<Release>(R"({"assets":[{"size":1.5}]})"),
            "invalid type: floating point `1.5`, expected i64 at line 1 column 22");
  EXPECT_EQ(error_of<Release>(R"({"assets":[5]})"),
            "invalid type: integer `5`, expected struct ReleaseAsset at line 1 column 12");
  // Spaces count as well: the bracket, the empty object and the comma take four columns, the space
  // is the fifth and the 5 the sixth.
  EXPECT_EQ(error_of<std::vector<Release>>(R"([{}, 5])"),
            "invalid type: integer `5`, expected struct Release at line 1 column 6");
}

// The input starts with message, the output with color. Null is treated by place: a null group is
// dropped as an absent member, but a null inside links is refused, since an element of that list
// must be a string.
TEST(BadgeRecords, DeclarationOrderIsNotOutputOrder) {
  EXPECT_EQ(out<GetBadgeResult>(R"({"message":"m","logo":"l","links":[],"color":"c"})"),
            R"({"color":"c","links":[],"logo":"l","message":"m"})");
  EXPECT_EQ(error_of<GetBadgeResult>(R"({"links":[null]})"),
            "invalid type: null, expected a string at line 1 column 14");
  EXPECT_EQ(out<std::vector<Badge>>(R"([{"group":null,"name":"n"},{"group":{"typeEn":"e"}}])"),
            R"([{"name":"n"},{"group":{"typeEn":"e"}}])");
  // Column 0 shows that a wrong container is noticed before its opening brace is consumed.
  EXPECT_EQ(error_of<std::vector<Badge>>(R"({})"), "invalid type: map, expected a sequence at line 1 column 0");
  UploadBadgeResult u = decode<UploadBadgeResult>(R"({"url":"u"})");
  EXPECT_FALSE(u.latest_url.has_value());
}

// Puts enum values, nested records, a time and free JSON into one record. The time
// 0001-01-01T00:00:00Z comes back as an object whose valid is false, and the null second_languages
// disappears. The free JSON in tags keeps its nulls, both the last element and the value of k.
TEST(RepositoryRecords, FullRepositoryRoundTrip) {
  const char* body = R"({"access":"Master","created_at":"c","description":"d",
    "display_module":{"activity":true,"contributors":false},"flags":"f","fork_count":-3,
    "forked_from_repo":{"path":"g/r","resource_type":1,"root_id":9},"freeze":false,"id":"42",
    "languages":{"color":"#fff","language":"C++"},"last_updated_at":"0001-01-01T00:00:00Z",
    "mark_count":0,"name":"r","path":"g/r","pinned":true,"second_languages":null,"stared":true,
    "status":1,"tags":[1,"x",{"k":null},null],"topics":"a,b","visibility_level":"Public","web_url":"w"})";
  Repos4User r = decode<Repos4User>(body);
  // These two members have different wire forms: status arrives as the number 1, access as a name.
  EXPECT_EQ(r.status, kRepoArchived);
  EXPECT_EQ(*r.access, AccessRole::Master);
  EXPECT_EQ(write_compact(to_value(r)),
            R"({"access":"Master","created_at":"c","description":"d","display_module":{"activity":true,)"
            R"("contributors":false},"flags":"f","fork_count":-3,"forked_from_repo":{"path":"g/r",)"
            R"("resource_type":1,"root_id":9},"freeze":false,"id":"42","languages":{"color":"#fff",)"
            R"("language":"C++"},"last_updated_at":{"valid":false},"mark_count":0,"name":"r","path":"g/r",)"
            R"("pinned":true,"stared":true,"status":1,"tags":[1,"x",{"k":null},null],"topics":"a,b",)"
            R"("visibility_level":"Public","web_url":"w"})");
  // The same object read as the base record skips the user members.
  EXPECT_EQ(to_value(decode<Repos4UserBase>(body)).find("access"), nullptr);
  EXPECT_EQ(to_value(decode<Repos4UserBase>(body)).find("stared"), nullptr);
}

// The messages tell what was found, what was wanted and where. A scalar is consumed before it is
// refused, so 42 gives its last column, 8. An array or object is refused before its bracket is
// consumed, so topics gives 10, the column of the colon.
TEST(RepositoryRecords, TypeErrorsNameWhatWasExpected) {
  // An array of language objects is taken as the array form of one language.
  EXPECT_EQ(error_of<Repos4User>(R"({"languages":[{"color":"c"}]})"),
            "invalid type: map, expected a string at line 1 column 14");
  EXPECT_EQ(error_of<Repos4User>(R"({"id":42})"), "invalid type: integer `42`, expected a string at line 1 column 8");
  EXPECT_EQ(error_of<Repos4User>(R"({"star_count":"3"})"),
            "invalid type: string \"3\", expected i64 at line 1 column 17");
  EXPECT_EQ(error_of<Repos4User>(R"({"topics":["a"]})"),
            "invalid type: sequence, expected a string at line 1 column 10");
  EXPECT_EQ(error_of<RankDetailWithIncr>(R"({"weight_score":1.5})"),
            "invalid type: floating point `1.5`, expected i64 at line 1 column 19");
  EXPECT_EQ(error_of<std::vector<Repos4UserBase>>(R"([null])"),
            "invalid type: null, expected struct Repos4UserBase at line 1 column 5");
  // Enum names are matched with their case, so public is not Public. Twenty characters come before
  // the string and it takes eight with its quotes, hence column 28.
  EXPECT_EQ(error_of<Repos4User>(R"({"visibility_level":"public"})"),
            "unknown variant `public`, expected one of `Private`, `Public`, `Secret` at line 1 column 28");
}

// A zero that was sent counts as present, so increase_star survives the trip and isn't mistaken
// for a missing member. The last check uses the array form, whose three positions are date,
// language and rank_type; the output is an object again.
TEST(RepositoryRecords, RankingsAndPresentZeros) {
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":[{"increase_star":0,"id":"1"}],"updated_at":"u"})"),
            R"({"rank_list":[{"id":"1","increase_star":0}],"updated_at":"u"})");
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":[]})"), R"({"rank_list":[]})");
  EXPECT_EQ(out<GetRankResult>(R"({"rank_list":null})"), "{}");
  EXPECT_EQ(out<RankLanguageList>(R"(["2024-01-01",["C","Go"],"daily"])"),
            R"({"date":"2024-01-01","language":["C","Go"],"rank_type":"daily"})");
}

TEST(RepositoryDetailRecords, ForksTrendsAndAssets) {
  EXPECT_EQ(out<ListForks>(R"({"forks":null})"), "{}");
  EXPECT_EQ(out<ListForks>(R"({"forks":[]})"), R"({"forks":[]})");
  // A repeated member is caught once its key is read, before the value: the first list ends at
  // column 11, the comma is 12 and the second key ends at 19.
  EXPECT_EQ(error_of<ListForks>(R"({"forks":[],"forks":[]})"), "duplicate field `forks` at line 1 column 19");
  EXPECT_EQ(out<RepoContribTrend>(R"({"repo_data":[{"w":1,"c":2}],"users_data":[{"author":{"user_name":"u"},
              "weeks":[{"a":5,"d":-1}]}],"meta":{"gen_hash":"h"}})"),
            R"({"meta":{"gen_hash":"h"},"repo_data":[{"c":2,"w":1}],"users_data":[{"author":{"user_name":"u"},)"
            R"("weeks":[{"a":5,"d":-1}]}]})");
  // This record has no referrer member, so that key is skipped. The size of -1 is kept, as the
  // member takes negative numbers.
  EXPECT_EQ(out<std::vector<AssetRecords>>(R"([{"record_type":"repo_release","referrer":"x","size_in_byte":-1}])"),
            R"([{"record_type":"repo_release","size_in_byte":-1}])");
  EXPECT_EQ(error_of<std::vector<AssetRecords>>(R"([{"id":1}])"),
            "invalid type: integer `1`, expected a string at line 1 column 8");
  // Here the kind is right but the value is outside 0 to 4. The reported column is one past the
  // number: the 5 is character 18 and the message says 19.
  EXPECT_EQ(error_of<Slugs>(R"({"resource_type":5})"),
            "invalid value: 5, expected one of: 0, 1, 2, 3, 4 at line 1 column 19");
}

// An untouched body encodes as {}, so only settings that were assigned are sent, and an assigned
// false is one of them. The review count is set first, yet allow_pushes is written first:
// assignment order has no effect on the text.
TEST(SettingsRecords, BodiesHoldPresentMembersInDeclarationOrder) {
  BranchProtection p;
  EXPECT_EQ(encode_compact(p), "{}");
  p.required_approved_review_count = 2;
  p.allow_pushes = false;
  EXPECT_EQ(encode_compact(p), R"({"allow_pushes":false,"required_approved_review_count":2})");
  PushLimitSettings pl = decode<PushLimitSettings>(R"({"check_single_push_number":true})");
  EXPECT_EQ(encode_compact(pl), R"({"check_single_push_number":true})");
  // An integer member refuses 50.5 and doesn't round it; the next check shows that 50 is accepted.
  EXPECT_EQ(error_of<BranchProtection>(R"({"required_approved_review_ratio":50.5})"),
            "invalid type: floating point `50.5`, expected i64 at line 1 column 38");
  EXPECT_EQ(*decode<BranchProtection>(R"({"required_approved_review_ratio":50})").required_approved_review_ratio, 50);
  EXPECT_TRUE(decode<std::vector<BranchProtection>>("[]").empty());
}

// Branch takes a commit of any JSON shape, here a string and an array, and treats null as absent.
// BranchDetail and ApiTag need a Commit there, so the text "abc" that Branch keeps is an error for
// them.
TEST(GitRecords, BranchCommitIsFreeJsonButDetailCommitIsARecord) {
  EXPECT_EQ(out<std::vector<Branch>>(R"([{"commit":"abc"},{"commit":[1,{"a":2}]},{"commit":null,"protected":true}])"),
            R"([{"commit":"abc"},{"commit":[1,{"a":2}]},{"protected":true}])");
  EXPECT_EQ(error_of<BranchDetail>(R"({"commit":"abc"})"),
            "invalid type: string \"abc\", expected struct Commit at line 1 column 15");
  EXPECT_EQ(error_of<ApiTag>(R"({"commit":"abc"})"),
            "invalid type: string \"abc\", expected struct Commit at line 1 column 15");
  EXPECT_EQ(out<HeadRef>(R"({"name":"main","protected":false})"), R"({"name":"main","protected":false})");
}

// Empty values are kept at depth: the parent without members, the empty verification and the empty
// date string are all written back, while the null author is dropped.
TEST(GitRecords, CommitsKeepNestedShapes) {
  EXPECT_EQ(out<Commit>(R"({"sha":"s","parents":[{}],"author":null,"commit":{"author":{"date":""},
      "comment_count":-1,"verification":{}}})"),
            R"({"commit":{"author":{"date":""},"comment_count":-1,"verification":{}},"parents":[{}],"sha":"s"})");
  EXPECT_EQ(out<Commit>(R"({"parents":[]})"), R"({"parents":[]})");
  // A whole value isn't enough for an integer member; 3.0 is refused because it is written as a
  // floating point number.
  EXPECT_EQ(error_of<Commit>(R"({"commit":{"comment_count":3.0}})"),
            "invalid type: floating point `3.0`, expected i64 at line 1 column 30");
  EXPECT_EQ(error_of<Commit>(R"({"commit":{"comment_count":"3"}})"),
            "invalid type: string \"3\", expected i64 at line 1 column 30");
}

// meta is a map of free values and accepts a repeated key: b is null first and 3 later, and the 3
// wins. A repeated record member such as key is an error instead.
TEST(GitRecords, AnnotationMetaKeepsAnyValueAndTheLastRepeat) {
  EXPECT_EQ(out<std::vector<CommitAnnotation>>(R"([{"key":"k","meta":{"b":null,"a":[1,{"x":2.5}],"b":3}}])"),
            R"([{"key":"k","meta":{"a":[1,{"x":2.5}],"b":3}}])");
  EXPECT_EQ(error_of<std::vector<TagAnnotation>>(R"([{"key":"a","key":"b"}])"),
            "duplicate field `key` at line 1 column 17");
  EXPECT_EQ(out<std::vector<CommitAnnotationInBatch>>(R"([{"annotations":[],"commit_hash":"h"},{"annotations":null}])"),
            R"([{"annotations":[],"commit_hash":"h"},{}])");
  EXPECT_EQ(out<std::vector<CommitAsset>>(R"([{"size_in_byte":0}])"), R"([{"size_in_byte":0}])");
}

TEST(CommitStatusRecords, ListsMapsAndArrayForms) {
  EXPECT_EQ(out<CommitStatuses>(R"({"statuses":null,"sha":"s"})"), R"({"sha":"s"})");
  // Array elements fill members by position, here context, created_at and description. Members
  // that a short array doesn't reach stay absent.
  EXPECT_EQ(out<CommitStatuses>(R"({"statuses":[["ctx","t","d"]]})"),
            R"({"statuses":[{"context":"ctx","created_at":"t","description":"d"}]})");
  // Six positions exist, so the seventh element is surplus, and the column marks where it starts:
  // 14 characters open the text, six quoted digits with their commas take 24, and the next one is
  // 39.
  EXPECT_EQ(error_of<CommitStatuses>(R"({"statuses":[["1","2","3","4","5","6","7"]]})"),
            "trailing characters at line 1 column 39");
  EXPECT_EQ(error_of<std::vector<BffApiCommitStatus>>("{}"),
            "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(error_of<std::vector<BffApiCommitStatus>>(R"([{"state":1}])"),
            "invalid type: integer `1`, expected a string at line 1 column 11");
  // annotations maps names to strings and lets the last repeat win. The tasks map refuses a null
  // value, where a null record member would be dropped.
  EXPECT_EQ(out<StatusItem>(R"({"annotations":{"k":"a","k":"b"}})"), R"({"annotations":{"k":"b"}})");
  EXPECT_EQ(error_of<StatusItem>(R"({"tasks":{"t":null}})"),
            "invalid type: null, expected a string at line 1 column 18");
}

TEST(ContentRecords, EntriesFilesAndDiffLines) {
  EXPECT_EQ(out<Content>(R"({"type":"tree","entries":[]})"), R"({"entries":[],"type":"tree"})");
  EXPECT_EQ(out<Content>(R"({"entries":null,"size":12})"), R"({"size":12})");
  EXPECT_EQ(error_of<Content>(R"({"size":"12"})"), "invalid type: string \"12\", expected i64 at line 1 column 12");
  // The five positions are additions, deletions, mode, name and patch.
  EXPECT_EQ(out<CompareResponse>(R"({"merge_base_commit":null,"files":[[1,2,"m","n","p"]],"total_commits":3})"),
            R"({"files":[{"additions":1,"deletions":2,"mode":"m","name":"n","patch":"p"}],"total_commits":3})");
  // The third position needs a string, so the 3 is refused at column 16 before the excess length
  // of the array comes into play.
  EXPECT_EQ(error_of<CompareResponse>(R"({"files":[[1,2,3,4,5,6,7,8,9,10]]})"),
            "invalid type: integer `3`, expected a string at line 1 column 16");
  EXPECT_EQ(out<PullReviewComment>(R"({"diff_hunk":[{"left_line_number":-4,"type":"x"}]})"),
            R"({"diff_hunk":[{"left_line_number":-4,"type":"x"}]})");
  EXPECT_EQ(error_of<Content>(R"({"entries":{}})"), "invalid type: map, expected a sequence at line 1 column 11");
}

// Some members read a looser form than they write: "1500" becomes 1500, "1" becomes true, " 7"
// becomes 7 and an empty timestamp counts as absent. This depends on the record as well as the
// name, since duration inside pipelines still refuses "5".
TEST(BuildRecords, LenientMembersAreWrittenInTheirReadForm) {
  EXPECT_EQ(out<BuildLogsResult>(R"({"data":[{"duration":"1500","freeze":"1","pipelines":[{"duration":5}]}],
                                    "total":" 7","timestamp":""})"),
            R"({"data":[{"duration":1500,"freeze":true,"pipelines":[{"duration":5}]}],"total":7})");
  EXPECT_EQ(error_of<BuildLogsResult>(R"({"data":[{"pipelines":[{"duration":"5"}]}]})"),
            "invalid type: string \"5\", expected i64 at line 1 column 38");
  // Label values are turned into strings, 1 into "1" and null into an empty one. The map comes out
  // in key order, a before b, and metricCoreHours is written as a floating point number, so 2
  // becomes 2.0.
  EXPECT_EQ(out<BuildStatusResult>(R"({"pipelinesStatus":{"b":{"metricCoreHours":2},"a":{"labels":[{"value":[1,null]}]}}})"),
            R"({"pipelinesStatus":{"a":{"labels":[{"value":["1",""]}]},"b":{"metricCoreHours":2.0}}})");
}

// A named reader takes one value from an open Reader and doesn't object to what follows; checking
// for the end is left to the caller through finish. It throws here because [1] is still unread.
TEST(RepositoryRecords, NamedReadersLeaveTheRestOfTheTextToTheCaller) {
  json::Reader r(R"({"id":"1","stared":true} [1])");
  Repos4User u = deserialize_repos4_user(r);
  EXPECT_EQ(*u.id, "1");
  EXPECT_EQ(write_compact(serialize_repos4_user(u)), R"({"id":"1","stared":true})");
  EXPECT_THROW(r.finish(), json::JsonError);
  json::Reader b(R"({"id":"2","stared":true})");
  EXPECT_EQ(write_compact(serialize_repos4_user_base(deserialize_repos4_user_base(b))), R"({"id":"2"})");
}

// The field writers add to one object, which keeps the order of the calls, so second_languages
// comes before display_module. An absent value still puts its key, with null, where a record
// writer would leave the member out. The language and week writers are given their key; the other
// two supply their own.
TEST(RepositoryDetailRecords, FieldWritersPutOneKeyAndNullWhenAbsent) {
  json::Object o;
  serialize_repo_language_field(o, "second_languages", RepoLanguage{.color = "c", .language = std::nullopt});
  serialize_display_module_field(o, std::nullopt);
  serialize_slugs_field(o, Slugs{.resource_type = ResourceType{3}});
  serialize_week_list_field(o, "weeks", std::vector<Week>{Week{.a = 1}, Week{}});
  EXPECT_EQ(write_compact(json::Value(std::move(o))),
            R"({"second_languages":{"color":"c"},"display_module":null,"forked_from_repo":{"resource_type":3},)"
            R"("weeks":[{"a":1},{}]})");
}

// The helper stores the encoded body in the request and adds a JSON content type when the request
// has none.
TEST(SettingsRecords, BranchProtectionRequestBodyKeepsAGivenContentType) {
  BranchProtection b;
  b.rule = "release/*";
  b.allow_pushes = false;
  Request req;
  request_json_branch_protection(req, b);
  EXPECT_EQ(*req.body, R"({"allow_pushes":false,"rule":"release/*"})");
  ASSERT_EQ(req.headers.size(), 1u);
  EXPECT_EQ(req.headers[0].second, "application/json");

  Request own;
  // Header names are compared without regard to case, so this one counts as a content type: its
  // value stays and no second header is added.
  own.headers.emplace_back("content-TYPE", "application/x");
  request_json_branch_protection(own, BranchProtection{});
  EXPECT_EQ(*own.body, "{}");
  ASSERT_EQ(own.headers.size(), 1u);
  EXPECT_EQ(own.headers[0].second, "application/x");
  EXPECT_EQ(write_compact(serialize_branch_protection(b)), R"({"allow_pushes":false,"rule":"release/*"})");
}

// A size of 0 is written because it was set, and the quotes in the name are escaped. When the
// grant is read, the unknown extra is skipped and the null path is left absent.
TEST(AttachmentUploadRecords, RequestBodyAndGrant) {
  AssetUploadUrlBody body;
  EXPECT_EQ(encode_compact(body), "{}");
  body.size = 0;
  body.name = "a \"b\".png";
  body.content_type = "image/png";
  EXPECT_EQ(encode_compact(body), R"({"content_type":"image/png","name":"a \"b\".png","size":0})");

  IssueAssetUploadURL g = decode<IssueAssetUploadURL>(
      R"({"upload_url":"https://u","asset_link":"/-/a/1","extra":[1],"path":null})");
  EXPECT_EQ(*g.upload_url, "https://u");
  EXPECT_EQ(*g.asset_link, "/-/a/1");
  EXPECT_FALSE(g.path.has_value());
  EXPECT_EQ(out<IssueAssetUploadURL>(R"(["l","d","n"])"), R"({"asset_link":"l","download_url":"d","name":"n"})");
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"("x")"),
            "invalid type: string \"x\", expected struct IssueAssetUploadURL at line 1 column 3");
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"({"name":"a","name":"b"})"), "duplicate field `name` at line 1 column 18");
  // The record has five positions. After the bracket they take four characters each with their
  // commas, 21 in all, so the sixth element starts at column 22.
  EXPECT_EQ(error_of<IssueAssetUploadURL>(R"(["l","d","n","p","u","x"])"), "trailing characters at line 1 column 22");
}

}  // namespace
}  // namespace quarn::api

namespace quarn::api {
namespace {

// The direct pretty writer must print exactly what the Value path prints.
TEST(PrettyRecords, DirectPrettyTextEqualsThePrettyValue) {
  // Mixes cases where two printers could drift apart: empty arrays and objects at several depths,
  // nulls inside free JSON, a time in both string and object form, an escaped control character,
  // an escaped quote and a letter outside ASCII.
  const char* repos = R"([{"access":"Owner","tags":[1,[],{},{"b":[2,{"z":null,"a":1}]}],"id":"1",
    "last_updated_at":"0001-01-01T00:00:00Z","languages":{"language":"C","color":"c"},"forked_from_repo":{}},{},
    {"last_updated_at":{"time":"t","valid":true},"status":2,"visibility_level":"Secret","description":"\u0001\"é"}])";
  auto r = json::decode<std::vector<Repos4User>>(repos);
  EXPECT_EQ(json::encode_pretty(r), json::write_pretty(to_value(r)));
  auto b = json::decode<BuildStatusResult>(
      R"({"pipelinesStatus":{"b":{"labels":[{"value":[]},{"value":[1,"x"]}],"metricCoreHours":0.5},"a":{}},"status":"ok"})");
  EXPECT_EQ(json::encode_pretty(b), json::write_pretty(to_value(b)));
  auto a = json::decode<std::vector<CommitAnnotation>>(R"([{"meta":{"y":{"q":[1,2]},"x":null}},{"meta":{}}])");
  EXPECT_EQ(json::encode_pretty(a), json::write_pretty(to_value(a)));
  // Empty values stay on one line, and the pretty text ends in a newline, which the compact text
  // doesn't have.
  EXPECT_EQ(json::encode_pretty(std::vector<Label>{}), "[]\n");
  EXPECT_EQ(json::encode_pretty(Label{}), "{}\n");
  EXPECT_EQ(json::encode_pretty(decode<Label>(R"({"name":"n","color":"c"})")),
            "{\n  \"color\": \"c\",\n  \"name\": \"n\"\n}\n");
}

}  // namespace
}  // namespace quarn::api
