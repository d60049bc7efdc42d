// Content, compare and review comment records.
#include <gtest/gtest.h>

#include <string>

#include "api/records/content.h"
#include "api/records/pulls.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Compares the exact text that nested lists, counts and nulls give once read and written again,
// and the message and column given for a value of the wrong type.
TEST(ContentRecords, EntriesFilesAndDiffLines) {
  // An empty list is a value and is written back, whereas a null list counts as absent and
  // disappears.
  EXPECT_EQ(out<Content>(R"({"type":"tree","entries":[]})"), R"({"entries":[],"type":"tree"})");
  EXPECT_EQ(out<Content>(R"({"entries":null,"size":12})"), R"({"size":12})");
  EXPECT_EQ(error_of<Content>(R"({"size":"12"})"), "invalid type: string \"12\", expected i64 at line 1 column 12");
  EXPECT_EQ(out<CompareResponse>(R"({"merge_base_commit":null,"files":[[1,2,"m","n","p"]],"total_commits":3})"),
            R"({"files":[{"additions":1,"deletions":2,"mode":"m","name":"n","patch":"p"}],"total_commits":3})");
  // Elements are read in order, so the number in the third place, a text member, fails at column
  // 16 before the surplus elements matter.
  EXPECT_EQ(error_of<CompareResponse>(R"({"files":[[1,2,3,4,5,6,7,8,9,10]]})"),
            "invalid type: integer `3`, expected a string at line 1 column 16");
  EXPECT_EQ(out<PullReviewComment>(R"({"diff_hunk":[{"left_line_number":-4,"type":"x"}]})"),
            R"({"diff_hunk":[{"left_line_number":-4,"type":"x"}]})");
  EXPECT_EQ(error_of<Content>(R"({"entries":{}})"), "invalid type: map, expected a sequence at line 1 column 11");
}

}  // namespace
}  // namespace quarn::api
