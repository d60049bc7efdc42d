// Issues and pull requests as resources of a mission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/mission_resources.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Runs the issue and pull request entries of a mission through the same checks: empty forms,
// unknown members, wrong types, repeats and nested lists. Accepted text is compared with what is
// written back and refused text with the reader's message. An absent member leaves no trace in the
// output, so an empty object and an empty array give the same result.
TEST(MissionResourceRecords, IssueResource) {
  EXPECT_EQ(out<IssueResource>("{}"), "{}");
  EXPECT_EQ(out<IssueResource>("[]"), "{}");
  EXPECT_EQ(out<IssueResource>(R"({"number":"1","repo_slug":"g/r","title":"t","x":{"deep":[1]}})"),
            R"({"number":"1","repo_slug":"g/r","title":"t"})");
  EXPECT_EQ(error_of<IssueResource>(R"({"number":7})"),
            "invalid type: integer `7`, expected a string at line 1 column 11");
  EXPECT_EQ(error_of<IssueResource>(R"({"comment_count":"1"})"),
            "invalid type: string \"1\", expected i64 at line 1 column 20");
  // Negative numbers and false are values, so neither is mistaken for an absent member.
  EXPECT_EQ(out<IssueResource>(R"({"comment_count":-1,"invisible":false})"),
            R"({"comment_count":-1,"invisible":false})");
  EXPECT_EQ(error_of<IssueResource>(R"({"title":null,"title":"a"})"), "duplicate field `title` at line 1 column 21");
  // A null label is refused, while the empty array in the next check is accepted as a label with
  // nothing set.
  EXPECT_EQ(error_of<IssueResource>(R"({"labels":[null]})"),
            "invalid type: null, expected struct LabelOptionLite at line 1 column 15");
  EXPECT_EQ(out<IssueResource>(R"({"labels":[[]]})"), R"({"labels":[{}]})");
  // The four strings map to key, name, type and value, the sorted order of the property's members.
  EXPECT_EQ(out<IssueResource>(R"({"properties":[["k","n","t","v"]]})"),
            R"({"properties":[{"key":"k","name":"n","type":"t","value":"v"}]})");
  EXPECT_EQ(out<IssueResource>(R"([[],{"username":"u"},"c"])"),
            R"({"assignees":[],"author":{"username":"u"},"closed_at":"c"})");
  // The 95 leading spaces are skipped as whitespace. The first element must be the list of
  // assignees, so a zero there is refused. Only the start of the message is compared, which leaves
  // the type wording and column open.
  EXPECT_EQ(
      error_of<IssueResource>("[" + std::string(19 * 5, ' ') + "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]").substr(0, 8),
      "invalid ");
}

TEST(MissionResourceRecords, PullRequestResource) {
  EXPECT_EQ(out<PullRequestResource>("[]"), "{}");
  EXPECT_EQ(out<PullRequestResource>(R"({"number":"5","base_repo_ref":"main","head_repo_ref":"dev","x":[1]})"),
            R"({"base_repo_ref":"main","head_repo_ref":"dev","number":"5"})");
  EXPECT_EQ(error_of<PullRequestResource>(R"({"commit_count":"3"})"),
            "invalid type: string \"3\", expected i64 at line 1 column 19");
  EXPECT_EQ(out<PullRequestResource>(R"({"file_count":0,"is_merged":false})"), R"({"file_count":0,"is_merged":false})");
  // The two strings become the nickname and the review state. The null in third place leaves its
  // member absent.
  EXPECT_EQ(out<PullRequestResource>(R"({"reviewers":[["N","approved",null]]})"),
            R"({"reviewers":[{"nickname":"N","review_state":"approved"}]})");
  // The message names the element's record, not the list, and column 18 is the end of the null.
  EXPECT_EQ(error_of<PullRequestResource>(R"({"reviewers":[null]})"),
            "invalid type: null, expected struct PullRequestResourceReviewer at line 1 column 18");
  // The reviewer is read here on its own, so the column counts from the start of its object.
  EXPECT_EQ(error_of<PullRequestResourceReviewer>(R"({"username":"a","username":"b"})"),
            "duplicate field `username` at line 1 column 26");
}

}  // namespace
}  // namespace quarn::api
