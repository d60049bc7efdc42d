// Release records: assets, both download keys, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/releases.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using json::to_value;
using json::write_compact;
using record_testing::error_of;
using record_testing::out;

// Reads release bodies into Release records and checks fields, rewritten text and exact error
// messages. The first test follows one full release through decode, to_value and write_compact;
// the second covers the states of the assets list and wrongly typed values.
TEST(ReleaseRecords, BothDownloadKeysAreSeparateMembersAndOutputIsSorted) {
  const char* body = R"({"tag_name":"v1","id":"r1","author":{"username":"u","is_npc":false},
    "assets":[{"name":"a.tgz","size":10,"brower_download_url":"x","browser_download_url":"y"},
              {"brower_download_url":"only"}],"body":"b","created_at":"t"})";
  Release r = decode<Release>(body);
  ASSERT_EQ(r.assets->size(), 2u);
  // The two keys differ by one letter, so each gets its own value to catch a mix-up.
  EXPECT_EQ(*(*r.assets)[0].brower_download_url, "x");
  EXPECT_EQ(*(*r.assets)[0].browser_download_url, "y");
  // Neither key fills in for the other: the second asset has only the first one.
  EXPECT_FALSE((*r.assets)[1].browser_download_url.has_value());
  EXPECT_EQ(write_compact(to_value(r)),
            R"({"assets":[{"brower_download_url":"x","browser_download_url":"y","name":"a.tgz","size":10},)"
            R"({"brower_download_url":"only"}],"author":{"is_npc":false,"username":"u"},"body":"b",)"
            R"("created_at":"t","id":"r1","tag_name":"v1"})");
}

// A null list and a missing one both read as absent, while an empty list is kept and written as
// [].
TEST(ReleaseRecords, AssetsNullMissingOrEmpty) {
  EXPECT_EQ(out<Release>(R"({"assets":null})"), "{}");
  EXPECT_EQ(out<Release>(R"({})"), "{}");
  EXPECT_EQ(out<Release>(R"({"assets":[]})"), R"({"assets":[]})");
  EXPECT_EQ(error_of<Release>(R"({"id":5})"), "invalid type: integer `5`, expected a string at line 1 column 7");
  // A fraction is refused, not rounded; column 22 is the last digit of 1.5.
  EXPECT_EQ(error_of<Release>(R"({"assets":[{"size":1.5}]})"),
            "invalid type: floating point `1.5`, expected i64 at line 1 column 22");
  EXPECT_EQ(error_of<Release>(R"({"assets":[5]})"),
            "invalid type: integer `5`, expected struct ReleaseAsset at line 1 column 12");
  // One bad element fails the whole list, even after a valid empty release.
  EXPECT_EQ(error_of<std::vector<Release>>(R"([{}, 5])"),
            "invalid type: integer `5`, expected struct Release at line 1 column 6");
}

}  // namespace
}  // namespace quarn::api
