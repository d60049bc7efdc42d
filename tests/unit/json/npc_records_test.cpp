// AI-assistant activity pages and search hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/npc.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using record_testing::error_of;
using record_testing::out;

// Checks pages of assistant activity, then lists of search hits. A page holds its items with the
// page number, page size and total, and can be given as an object or as an array in that order.
// Refusals are matched by a fragment, so the tests depend on the kind of error and not on its
// place.
TEST(NpcRecords, PagesReadStrictly) {
  EXPECT_EQ(out<NpcPrListResult>(R"({"items":null,"page":2})"), R"({"page":2})");
  EXPECT_EQ(out<NpcActionListResult>(R"([[],1,20,0])"), R"({"items":[],"page":1,"page_size":20,"total":0})");
  // Four members take four elements, so the fifth is left over.
  EXPECT_NE(error_of<NpcActionListResult>("[[],1,20,0,5]").find("trailing"), std::string::npos);
  // The unknown member is skipped with everything nested in it, and the negative `iid` is kept.
  EXPECT_EQ(out<NpcActionListResult>(R"({"items":[{"status":7,"iid":-1,"x":{"y":[1]}}]})"),
            R"({"items":[{"iid":-1,"status":7}]})");
  // `iid` must be an integer within 64 signed bits: 9223372036854775808 is one more than the
  // largest. A string or 12.0 is refused too, and `trigger_user_is_npc` does not take a boolean
  // despite its name.
  for (const char* bad :
       {R"({"items":[{"iid":"12"}]})", R"({"items":[{"iid":12.0}]})", R"({"items":[{"iid":9223372036854775808}]})",
        R"({"items":[{"trigger_user_is_npc":true}]})", R"({"items":[{"sha":1}]})"}) {
    // The trace adds the current text to a failure, which otherwise would not show which entry
    // failed.
    SCOPED_TRACE(bad);
    EXPECT_NE(error_of<NpcActionListResult>(bad).find("invalid"), std::string::npos)
        << error_of<NpcActionListResult>(bad);
  }
  EXPECT_NE(error_of<NpcCommitListResult>(R"({"items":[null]})").find("struct NpcCommitRow"), std::string::npos);
  // Repeating a member is an error even when both values are equal.
  EXPECT_NE(error_of<NpcPrListResult>(R"({"items":[{"sn":"1","sn":"1"}]})").find("duplicate field `sn`"),
            std::string::npos);
}

TEST(NpcRecords, SearchHits) {
  // An integer score is accepted and written as 3.0 because the member is floating-point.
  EXPECT_EQ(out<std::vector<SearchNpcRes>>(R"([{"score":3,"name":"n","other":1}])"), R"([{"name":"n","score":3.0}])");
  EXPECT_NE(error_of<std::vector<SearchNpcRes>>(R"({"name":"n"})").find("expected a sequence"), std::string::npos);
  EXPECT_NE(error_of<std::vector<SearchNpcRes>>(R"([{"score":"1"}])").find("invalid type"), std::string::npos);
  // Counts are integers, so a fraction is refused here although the score may have one.
  EXPECT_NE(error_of<std::vector<SearchNpcRes>>(R"([{"built_count":1.5}])").find("invalid type"), std::string::npos);
  EXPECT_NE(error_of<std::vector<SearchNpcRes>>(R"([{"slug":"a","slug":"b"}])").find("duplicate field `slug`"),
            std::string::npos);
}

}  // namespace
}  // namespace quarn::api
