// Badge records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/badges.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

TEST(BadgeRecords, DeclarationOrderIsNotOutputOrder) {
  // Members are written in alphabetical order, whatever order the input has.
  EXPECT_EQ(out<GetBadgeResult>(R"({"message":"m","logo":"l","links":[],"color":"c"})"),
            R"({"color":"c","links":[],"logo":"l","message":"m"})");
  // The column is that of the last character of the refused value: null fills columns 11 to 14.
  EXPECT_EQ(error_of<GetBadgeResult>(R"({"links":[null]})"),
            "invalid type: null, expected a string at line 1 column 14");
  // A null group is treated as absent and left out.
  EXPECT_EQ(out<std::vector<Badge>>(R"([{"group":null,"name":"n"},{"group":{"typeEn":"e"}}])"),
            R"([{"name":"n"},{"group":{"typeEn":"e"}}])");
  EXPECT_EQ(error_of<std::vector<Badge>>(R"({})"), "invalid type: map, expected a sequence at line 1 column 0");
  // A missing member leaves the optional unset instead of failing.
  UploadBadgeResult u = decode<UploadBadgeResult>(R"({"url":"u"})");
  EXPECT_FALSE(u.latest_url.has_value());
}

}  // namespace
}  // namespace quarn::api
