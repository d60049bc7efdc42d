// Every reader of a YYYY-MM-DD date given on the command line knows the
// Gregorian leap years: February 29 of 2000 exists, of 2100 and 1900 not.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"
#include "cli/commands/npc/format.h"
#include "util/error.h"

namespace quarn::test {
namespace {

struct DateRow {
  const char* date;
  bool exists;
};

constexpr DateRow kRows[] = {
    {"2000-02-29", true}, {"2100-02-29", false}, {"1900-02-29", false},
    {"2024-02-29", true}, {"2023-02-29", false}, {"2100-02-28", true},
};

// A temporary HOME, so no configuration of the machine is read.
class DateReaders : public HandlerTest {};

std::string refusal(const std::string& date) { return "日期 `" + date + "` 格式无效，应为 YYYY-MM-DD"; }

TEST_F(DateReaders, NpcDayBounds) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.date);
    const std::string date = row.date;
    if (row.exists) {
      EXPECT_EQ(cli::npc::parse_day_bound(date, true), date + "T00:00:00Z");
      EXPECT_EQ(cli::npc::parse_day_bound(date, false), date + "T23:59:59Z");
      continue;
    }
    try {
      cli::npc::parse_day_bound(date, true);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), refusal(date));
    }
  }
}

// A refused date stops the command before any request; an accepted one is
// the midnight the filter keeps issues from.
TEST_F(DateReaders, IssueListClosedAfter) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.date);
    const std::string date = row.date;
    FakePlatform issues;
    if (row.exists)
      issues.on("GET", "/g/r/-/issues",
                Reply{.body = R"([{"number":"1","closed_at":")" + date +
                              R"(T00:00:00Z"},)"
                              R"({"number":"2","closed_at":")" +
                              date + R"(T00:00:00+00:01"}])"});
    auto r = run_handler({"--repo", "g/r", "issue", "list", "-s", "closed", "--closed-after", date, "--json"}, issues);
    if (!row.exists) {
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, "错误: " + refusal(date) + "\n\n");
      EXPECT_EQ(issues.request_count(), 0u);
      continue;
    }
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "[\n  {\n    \"closed_at\": \"" + date + "T00:00:00Z\",\n    \"number\": \"1\"\n  }\n]\n");
  }
}

}  // namespace
}  // namespace quarn::test
