// Pull-request records: list entries, the single pull request, reviews and
// comments, changed files and the merge answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/pulls.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

TEST(PullRecords, ListEntriesWithTheirSides) {
  EXPECT_EQ(out<std::vector<PullRequest>>(R"([{"number":"3","base":{"ref":"main","sha":"s"},"head":null}])"),
            R"([{"base":{"ref":"main","sha":"s"},"number":"3"}])");
  // The null repo is dropped, but the head that held it was present and stays as an empty object.
  EXPECT_EQ(out<PullRequest>(R"({"head":{"repo":null}})"), R"({"head":{}})");
  EXPECT_EQ(out<PullRef>(R"(["dev"])"), R"({"ref":"dev"})");
  // In array form the slots follow declaration order, ref first. Three slots exist, so the fourth
  // element is left over, and the error points at its opening quote: column 15.
  EXPECT_EQ(error_of<PullRef>(R"(["a",null,"c","d"])"), "trailing characters at line 1 column 15");
  EXPECT_EQ(error_of<PullRequest>(R"({"base":"main"})"),
            "invalid type: string \"main\", expected struct PullRef at line 1 column 14");
  EXPECT_EQ(error_of<PullRequest>(R"({"is_merged":"true"})"),
            "invalid type: string \"true\", expected a boolean at line 1 column 19");
  EXPECT_NE(error_of<PullRequest>(R"({"review_count":1.5})"), "");
  // A repeat is caught as soon as its key is read, before the value: column 22 is the closing
  // quote of the second "id".
  EXPECT_EQ(error_of<PullRequest>(R"({"repo":{"id":"1","id":"2"}})"), "duplicate field `id` at line 1 column 22");
  // The text is compact with its keys already sorted, so it doubles as the expected output; a
  // member added here must go in at its sorted place. It also shows that an empty list, a false
  // flag, a zero and a negative count are written out rather than dropped.
  const std::string full =
      R"({"assignees":[],"author":{"username":"u"},"base":{"ref":"main","repo":{"id":"1","name":"r","path":"g/r",)"
      R"("web_url":"w"},"sha":"s"},"blocked_on":"b","body":"x","comment_count":-2,"created_at":"c","head":{"ref":"h"},)"
      R"("is_force_merged":false,"is_merged":true,"is_wip":false,"labels":[{"name":"l"}],"last_acted_at":"t",)"
      R"("mergeable_state":"m","merged_by":{"username":"v"},"number":"9","repo":{"path":"g/r"},"review_count":0,)"
      R"("state":"closed","title":"T","updated_at":"u"})";
  EXPECT_EQ(out<PullRequest>(full), full);
}

TEST(PullRecords, SinglePullAndReviewers) {
  EXPECT_EQ(out<Pull>("{}"), "{}");
  EXPECT_EQ(out<Pull>("[]"), "{}");
  EXPECT_EQ(out<Pull>(R"({"number":"1","extra":{"a":[[{}]]},"title":"t"})"), R"({"number":"1","title":"t"})");
  EXPECT_EQ(error_of<Pull>(R"({"number":1})"), "invalid type: integer `1`, expected a string at line 1 column 11");
  // A null still counts as the first sight of the key, so the second "body" is a duplicate.
  EXPECT_EQ(error_of<Pull>(R"({"body":null,"body":"x"})"), "duplicate field `body` at line 1 column 19");
  // A null list is the same as an absent one, while an empty list is a value and is written back.
  EXPECT_EQ(out<Pull>(R"({"reviewers":null})"), "{}");
  EXPECT_EQ(out<Pull>(R"({"reviewers":[]})"), R"({"reviewers":[]})");
  EXPECT_EQ(out<Pull>(R"({"reviewers":[["approved",{"username":"r"}]]})"),
            R"({"reviewers":[{"review_state":"approved","user":{"username":"r"}}]})");
  EXPECT_EQ(out<Pull>(R"([null,null,"b"])"), R"({"blocked_on":"b"})");
  EXPECT_EQ(error_of<Pull>("{} {}"), "trailing characters at line 1 column 4");
}

TEST(PullRecords, ReviewsCommentsAndReactions) {
  EXPECT_EQ(out<std::vector<PullReview>>("[]"), "[]");
  // Column 0: the wrong kind is seen by looking at the brace before it is consumed.
  EXPECT_EQ(error_of<std::vector<PullReview>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(out<PullReviewComment>(R"({"diff_hunk":[],"end_line":-1})"), R"({"diff_hunk":[],"end_line":-1})");
  EXPECT_NE(error_of<PullReviewComment>(R"({"end_line":"12"})"), "");
  EXPECT_NE(error_of<PullReviewComment>(R"({"end_line":12.0})"), "");
  // 2^63 is one above the largest 64-bit signed integer: the kind is right and only the range is
  // wrong, hence "invalid value" and not "invalid type".
  EXPECT_NE(error_of<PullReviewComment>(R"({"end_line":9223372036854775808})").find("invalid value"),
            std::string::npos);
  EXPECT_EQ(out<PullRequestComment>(R"({"reactions":[[2,true,"+1",[{"username":"a"}]]]})"),
            R"({"reactions":[{"count":2,"has_reacted":true,"reaction":"+1","top_users":[{"username":"a"}]}]})");
  // The four slots are count, has_reacted, reaction and top_users, as the case above shows; a
  // fifth has nowhere to go.
  EXPECT_EQ(error_of<PullRequestComment>(R"({"reactions":[[2,true,"+1",[],5]]})").rfind("trailing characters", 0), 0u);
  EXPECT_EQ(out<PullRequestComment>(R"({"reactions":null})"), "{}");
  EXPECT_EQ(error_of<PullRequestComment>(R"({"author":{},"author":{}})"),
            "duplicate field `author` at line 1 column 21");
}

TEST(PullRecords, FilesAndMergeAnswer) {
  EXPECT_EQ(out<std::vector<PullFile>>("[]"), "[]");
  EXPECT_EQ(out<PullFile>(R"({"filename":"a"})"), R"({"filename":"a"})");
  EXPECT_EQ(out<PullFile>(R"({"additions":0})"), R"({"additions":0})");
  EXPECT_NE(error_of<PullFile>(R"({"additions":"3"})"), "");
  // Nine slots in declaration order, which for this record is also key order, so the output lists
  // them in the same sequence.
  EXPECT_EQ(out<PullFile>(R"([1,"b","c",2,"f","p","r","s","st"])"),
            R"({"additions":1,"blob_url":"b","contents_url":"c","deletions":2,"filename":"f","patch":"p",)"
            R"("raw_url":"r","sha":"s","status":"st"})");
  EXPECT_EQ(error_of<PullFile>(R"([1,"b","c",2,"f","p","r","s","st","x"])").rfind("trailing characters", 0), 0u);
  EXPECT_EQ(out<MergePullResponse>("{}"), "{}");
  EXPECT_NE(error_of<MergePullResponse>(R"({"merged":"true"})").find("expected a boolean"), std::string::npos);
  EXPECT_EQ(error_of<MergePullResponse>(R"({"message":"a","message":"b"})").rfind("duplicate field `message`", 0), 0u);
}

}  // namespace
}  // namespace quarn::api
