// Build records and their lenient members.
#include <gtest/gtest.h>

#include <string>

#include "api/records/builds.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

TEST(BuildRecords, LenientMembersAreWrittenInTheirReadForm) {
  // The outer record reads "1500" as 1500, "1" as true and " 7" as 7, and treats an empty
  // timestamp as absent.
  EXPECT_EQ(out<BuildLogsResult>(R"({"data":[{"duration":"1500","freeze":"1","pipelines":[{"duration":5}]}],
                                    "total":" 7","timestamp":""})"),
            R"({"data":[{"duration":1500,"freeze":true,"pipelines":[{"duration":5}]}],"total":7})");
  // A pipeline's own duration is strict, so the text form its parent accepts is refused here.
  EXPECT_EQ(error_of<BuildLogsResult>(R"({"data":[{"pipelines":[{"duration":"5"}]}]})"),
            "invalid type: string \"5\", expected i64 at line 1 column 38");
  // Label values all become text, 1 as "1" and null as "". The statuses come out sorted by key.
  EXPECT_EQ(
      out<BuildStatusResult>(R"({"pipelinesStatus":{"b":{"metricCoreHours":2},"a":{"labels":[{"value":[1,null]}]}}})"),
      R"({"pipelinesStatus":{"a":{"labels":[{"value":["1",""]}]},"b":{"metricCoreHours":2.0}}})");
}

}  // namespace
}  // namespace quarn::api
