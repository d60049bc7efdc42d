// Commit status records in their list, map and array forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/commit_status.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Passes JSON text to `out`, which gives the record as written back, or to `error_of`, which gives
// the reader's message with its column, and compares the exact text.
TEST(CommitStatusRecords, ListsMapsAndArrayForms) {
  EXPECT_EQ(out<CommitStatuses>(R"({"statuses":null,"sha":"s"})"), R"({"sha":"s"})");
  EXPECT_EQ(out<CommitStatuses>(R"({"statuses":[["ctx","t","d"]]})"),
            R"({"statuses":[{"context":"ctx","created_at":"t","description":"d"}]})");
  // Six strings fill the record. The seventh opens at column 39, and reading stops there.
  EXPECT_EQ(error_of<CommitStatuses>(R"({"statuses":[["1","2","3","4","5","6","7"]]})"),
            "trailing characters at line 1 column 39");
  EXPECT_EQ(error_of<std::vector<BffApiCommitStatus>>("{}"),
            "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(error_of<std::vector<BffApiCommitStatus>>(R"([{"state":1}])"),
            "invalid type: integer `1`, expected a string at line 1 column 11");
  // A repeated key inside a map is no error: the later value `b` replaces `a`.
  EXPECT_EQ(out<StatusItem>(R"({"annotations":{"k":"a","k":"b"}})"), R"({"annotations":{"k":"b"}})");
  EXPECT_EQ(error_of<StatusItem>(R"({"tasks":{"t":null}})"),
            "invalid type: null, expected a string at line 1 column 18");
}

}  // namespace
}  // namespace quarn::api
