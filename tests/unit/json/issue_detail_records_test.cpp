// The issue records in full: list issues, the issue detail with its label
// info, properties and status map, comments and activities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/issues.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Covers issue records from short list entries to the detail with its nested maps, then comments,
// activities and upload results. Most cases read a text and compare what is written back: members
// sorted by name, unknown ones gone and nulls left out. Refusals compare the message, in full
// where the column matters and by its first characters where only the kind of failure does. The
// cases share no state and can run in any order.
TEST(IssueRecords, ListIssuesAreTyped) {
  EXPECT_EQ(out<std::vector<Issue>>(R"([{"number":"1","title":"t","x":{"y":[1]},"comment_count":-1}])"),
            R"([{"comment_count":-1,"number":"1","title":"t"}])");
  EXPECT_EQ(error_of<std::vector<Issue>>(R"([{"number":1}])"),
            "invalid type: integer `1`, expected a string at line 1 column 12");
  EXPECT_EQ(error_of<std::vector<Issue>>(R"([{"comment_count":"3"}])"),
            "invalid type: string \"3\", expected i64 at line 1 column 21");
  // The first `title` counts as seen even though it was null, so the second is a duplicate,
  // reported at column 22 where its name ends.
  EXPECT_EQ(error_of<std::vector<Issue>>(R"([{"title":null,"title":"a"}])"),
            "duplicate field `title` at line 1 column 22");
  // Null is accepted for a member but not for a whole list entry, as the next check shows.
  EXPECT_EQ(out<std::vector<Issue>>(R"([{"labels":null,"author":null}])"), "[{}]");
  EXPECT_EQ(error_of<std::vector<Issue>>("[null]"), "invalid type: null, expected struct Issue at line 1 column 5");
  EXPECT_EQ(out<std::vector<Issue>>(
                R"([{"author":{"username":"a"},"assignees":[{"username":"b"}],"labels":[{"name":"l"}]}])"),
            R"([{"assignees":[{"username":"b"}],"author":{"username":"a"},"labels":[{"name":"l"}]}])");
  // A user issue takes seventeen array elements, the twelfth its repository.
  EXPECT_EQ(out<UserIssue>(R"([null,null,null,null,null,null,null,null,null,"7",null,{"path":"g/r"}])"),
            R"({"number":"7","repo":{"path":"g/r"}})");
  // Cutting the message to nine characters checks that it is a type error without fixing which
  // element is refused or where.
  EXPECT_EQ(error_of<Issue>(R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17])").substr(0, 9), "invalid t");
}

TEST(IssueRecords, DetailWithLabelInfoPropertiesAndStatuses) {
  EXPECT_EQ(out<IssueDetail>("{}"), "{}");
  // An empty array is a record whose members are all absent, the same as an empty object.
  EXPECT_EQ(out<IssueDetail>("[]"), "{}");
  EXPECT_EQ(out<IssueDetail>(R"({"number":"3","labels":null,"statuses":null})"), R"({"number":"3"})");
  // Array elements follow the members' sorted order. Nulls hold the first two places so that the
  // text lands in `body`.
  EXPECT_EQ(out<IssueDetail>(R"([null,null,"b"])"), R"({"body":"b"})");
  EXPECT_EQ(out<IssueDetail>(R"({"statuses":{"k":[]}})"), R"({"statuses":{"k":[]}})");
  // Repeated keys in the status map replace the whole list: the empty list gives way to the one
  // with an entry, and the two are not joined.
  EXPECT_EQ(out<IssueDetail>(R"({"statuses":{"k":[],"k":[{}]}})"), R"({"statuses":{"k":[{}]}})");
  // For a wrong container the column is that of the character before its bracket: the colon is at
  // 12 and the bracket at 13.
  EXPECT_EQ(error_of<IssueDetail>(R"({"statuses":[]})"), "invalid type: sequence, expected a map at line 1 column 12");
  EXPECT_EQ(error_of<IssueDetail>(R"({"statuses":{"k":null}})"),
            "invalid type: null, expected a sequence at line 1 column 21");
  // The context is an object, as the next check shows, so a plain string is refused. Thirty-five
  // characters end just before the name of the expected type.
  EXPECT_EQ(error_of<IssueDetail>(R"({"statuses":{"k":[{"context":"x"}]}})").substr(0, 35),
            "invalid type: string \"x\", expected ");
  EXPECT_EQ(out<IssueDetail>(R"({"statuses":{"k":[{"context":{"a":"b"},"statuses":[{"state":"ok"}]}]}})"),
            R"({"statuses":{"k":[{"context":{"a":"b"},"statuses":[{"state":"ok"}]}]}})");
  EXPECT_EQ(out<IssueDetail>(R"({"labels":[{"name":"n","color":"c","creator":{"username":"u"}}]})"),
            R"({"labels":[{"color":"c","creator":{"username":"u"},"name":"n"}]})");
  EXPECT_EQ(error_of<IssueDetail>(R"({"labels":[null]})"),
            "invalid type: null, expected struct LabelInfo at line 1 column 15");
  EXPECT_EQ(out<IssueDetail>(R"({"properties":[{"key":"k","value":"v","x":1}]})"),
            R"({"properties":[{"key":"k","value":"v"}]})");
  EXPECT_EQ(error_of<IssueDetail>(R"({"properties":[{"value":1}]})"),
            "invalid type: integer `1`, expected a string at line 1 column 25");
  EXPECT_EQ(error_of<IssueDetail>(R"({"invisible":"true"})").substr(0, 40),
            "invalid type: string \"true\", expected a ");
}

TEST(IssueRecords, CommentsActivitiesAndResults) {
  EXPECT_EQ(out<IssueComment>(R"({"id":"1","reactions":[{"reaction":"+1","count":2,"has_reacted":false}]})"),
            R"({"id":"1","reactions":[{"count":2,"has_reacted":false,"reaction":"+1"}]})");
  EXPECT_EQ(error_of<IssueComment>(R"({"id":1})"), "invalid type: integer `1`, expected a string at line 1 column 7");
  // The payload is free JSON, so mixed element types are kept and only its keys are put in order.
  EXPECT_EQ(out<IssueActivity>(R"({"payload":{"b":1,"a":[true,"x",1.5]},"type":"t"})"),
            R"({"payload":{"a":[true,"x",1.5],"b":1},"type":"t"})");
  EXPECT_EQ(out<IssueActivity>(R"({"payload":null})"), "{}");
  EXPECT_EQ(error_of<std::vector<IssueActivity>>("[null]"),
            "invalid type: null, expected struct IssueActivity at line 1 column 5");
  const auto r = json::decode<IssuePropertyUpdateResult>(R"({"success_count":2,"failed_count":1,"failed_keys":["x"]})");
  // The count is an optional member. Dereferencing it relies on the text above having supplied a
  // value.
  EXPECT_EQ(*r.failed_count, 1);
  EXPECT_EQ(error_of<IssuePropertyUpdateResult>(R"({"failed_keys":[null]})"),
            "invalid type: null, expected a string at line 1 column 20");
  const auto g = json::decode<AssetGroup>(R"({"file_upload_urls":null,"image_upload_urls":[["l","d","n","p","u"]]})");
  EXPECT_FALSE(g.file_upload_urls.has_value());
  // The fifth array element is the upload address, after the asset link, download address, name
  // and path.
  EXPECT_EQ(*(*g.image_upload_urls)[0].upload_url, "u");
  AssetGroupBody body;
  // A body with nothing set is written as an empty object, not as a list of nulls.
  EXPECT_EQ(json::encode_compact(body), "{}");
}

}  // namespace
}  // namespace quarn::api
