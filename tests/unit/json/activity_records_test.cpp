// Activity records: the month or day summary with its entries, the calendar.
#include <gtest/gtest.h>

#include <string>

#include "api/records/activity.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Covers each kind of entry in one body. Integers in a time member come out as floating point (5
// becomes 5.0, 1e3 becomes 1000.0), while counts stay integers and may be negative. Members the
// record does not know are dropped, so the pull request entry is written as {}.
TEST(ActivityRecords, SummaryWithEveryEntryKind) {
  const std::string body =
      R"({"code_review_count":1,"code_reviews":[{"detail":{"path":"g/r"},"exposed_repo_path":"g/r","freeze":false,)"
      R"("repo_unaccessible":true,"time":5,"visibility_level":"Public"}],"commit_count":-1,"commits":[],)"
      R"("group_count":1,"groups":[{"create_at":"c","detail":{"id":"1","path":"g"},"remark":"r"}],)"
      R"("issues":[{"detail":{},"time":1e3}],"issues_count":2,"private_score":3,"pull_request_count":4,)"
      R"("pull_requests":[{"created_at":"x","inaccessible":true}],"repo_count":5,)"
      R"("repos":[{"create_at":"c","detail":{"name":"r","path":"g/r"},"exposed_repo_path":"g/r","freeze":true,)"
      R"("repo_unaccessible":false,"visibility_level":"Secret"}]})";
  ActivityDate a = decode<ActivityDate>(body);
  EXPECT_EQ(*(*a.issues)[0].time, 1000.0);
  EXPECT_EQ(out<ActivityDate>(body),
            R"({"code_review_count":1,"code_reviews":[{"detail":{"path":"g/r"},"exposed_repo_path":"g/r",)"
            R"("freeze":false,"repo_unaccessible":true,"time":5.0,"visibility_level":"Public"}],"commit_count":-1,)"
            R"("commits":[],"group_count":1,"groups":[{"create_at":"c","detail":{"id":"1","path":"g"},"remark":"r"}],)"
            R"("issues":[{"detail":{},"time":1000.0}],"issues_count":2,"private_score":3,"pull_request_count":4,)"
            R"("pull_requests":[{}],"repo_count":5,"repos":[{"create_at":"c","detail":{"name":"r","path":"g/r"},)"
            R"("exposed_repo_path":"g/r","freeze":true,"repo_unaccessible":false,"visibility_level":"Secret"}]})");
  // A null list is left out of the output, whereas the empty commits list above is kept as [].
  EXPECT_EQ(out<ActivityDate>(R"({"commits":null})"), "{}");
  // Counts take neither 3.0 nor "3", nor 9223372036854775808, which is one above the int64
  // maximum. Visibility names are case-sensitive, and a null is refused as a list item although it
  // is accepted for the list itself.
  for (const char* bad :
       {R"({"commit_count":3.0})", R"({"commit_count":"3"})", R"({"commit_count":9223372036854775808})",
        R"({"commits":[{"time":"5"}]})", R"({"commits":[null]})", R"({"commits":[{"visibility_level":"private"}]})",
        R"({"commits":[{"freeze":1}]})"}) {
    EXPECT_NE(error_of<ActivityDate>(bad), "<no error>") << bad;
  }
}

TEST(ActivityRecords, CalendarKeyedByDay) {
  EXPECT_TRUE(decode<ActivityCalendar>("{}").empty());
  // A repeated day replaces the earlier one completely: [7] fills commit_count by position, and
  // the score of 1 from the first value is gone rather than merged. Two days remain from three
  // members.
  ActivityCalendar c = decode<ActivityCalendar>(
      R"({"2024-01-02":{"commit_count":1,"issues_count":2,"pr_count":3,"score":1.5,"valid_cr_count":4,)"
      R"("valid_pr_count":5},"2024-01-01":{"score":1},"2024-01-01":[7]})");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(*c["2024-01-01"].commit_count, 7);
  EXPECT_FALSE(c["2024-01-01"].score);
  EXPECT_EQ(*c["2024-01-02"].score, 1.5);
  // A day's value may not be null, and the calendar itself may not be an array, although a single
  // day may.
  EXPECT_NE(error_of<ActivityCalendar>(R"({"2024-01-01":null})"), "<no error>");
  EXPECT_NE(error_of<ActivityCalendar>("[]"), "<no error>");
}

}  // namespace
}  // namespace quarn::api
