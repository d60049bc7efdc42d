// Git records: branches, commits, tags, annotations and commit assets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/git.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Pins how repository records treat a member that is free JSON in one record and a nested record
// in another. Each case is a single read, compared either with the text written back or with the
// full error message. Columns in the messages count from one and point at the last character of
// the refused scalar or key.
TEST(GitRecords, BranchCommitIsFreeJsonButDetailCommitIsARecord) {
  EXPECT_EQ(out<std::vector<Branch>>(R"([{"commit":"abc"},{"commit":[1,{"a":2}]},{"commit":null,"protected":true}])"),
            R"([{"commit":"abc"},{"commit":[1,{"a":2}]},{"protected":true}])");
  EXPECT_EQ(error_of<BranchDetail>(R"({"commit":"abc"})"),
            "invalid type: string \"abc\", expected struct Commit at line 1 column 15");
  EXPECT_EQ(error_of<ApiTag>(R"({"commit":"abc"})"),
            "invalid type: string \"abc\", expected struct Commit at line 1 column 15");
  EXPECT_EQ(out<HeadRef>(R"({"name":"main","protected":false})"), R"({"name":"main","protected":false})");
}

TEST(GitRecords, CommitsKeepNestedShapes) {
  // Empty strings, empty objects and negative counts are values and survive, while the null author
  // is dropped. The line break inside the raw string is plain whitespace to the reader.
  EXPECT_EQ(out<Commit>(R"({"sha":"s","parents":[{}],"author":null,"commit":{"author":{"date":""},
      "comment_count":-1,"verification":{}}})"),
            R"({"commit":{"author":{"date":""},"comment_count":-1,"verification":{}},"parents":[{}],"sha":"s"})");
  EXPECT_EQ(out<Commit>(R"({"parents":[]})"), R"({"parents":[]})");
  // A count must be written as an integer: `3.0` is refused although its value is whole.
  EXPECT_EQ(error_of<Commit>(R"({"commit":{"comment_count":3.0}})"),
            "invalid type: floating point `3.0`, expected i64 at line 1 column 30");
  EXPECT_EQ(error_of<Commit>(R"({"commit":{"comment_count":"3"}})"),
            "invalid type: string \"3\", expected i64 at line 1 column 30");
}

TEST(GitRecords, AnnotationMetaKeepsAnyValueAndTheLastRepeat) {
  // Inside free JSON the later `b` wins, so null gives way to 3, and keys come out sorted.
  EXPECT_EQ(out<std::vector<CommitAnnotation>>(R"([{"key":"k","meta":{"b":null,"a":[1,{"x":2.5}],"b":3}}])"),
            R"([{"key":"k","meta":{"a":[1,{"x":2.5}],"b":3}}])");
  // A record, unlike a map, refuses a repeated member. Column 17 ends the second `key`, before its
  // value is read.
  EXPECT_EQ(error_of<std::vector<TagAnnotation>>(R"([{"key":"a","key":"b"}])"),
            "duplicate field `key` at line 1 column 17");
  EXPECT_EQ(out<std::vector<CommitAnnotationInBatch>>(R"([{"annotations":[],"commit_hash":"h"},{"annotations":null}])"),
            R"([{"annotations":[],"commit_hash":"h"},{}])");
  EXPECT_EQ(out<std::vector<CommitAsset>>(R"([{"size_in_byte":0}])"), R"([{"size_in_byte":0}])");
}

}  // namespace
}  // namespace quarn::api
