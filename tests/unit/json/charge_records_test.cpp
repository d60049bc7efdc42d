// Charge records: granted amounts, the month's quota and usage, and the
// per-repository storage volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/charge.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

TEST(ChargeRecords, QuotaUsageGrantsAndVolumes) {
  // The members are already in output order, so the text must come back unchanged. An empty item
  // stays {} and a half-filled one keeps only the member it has.
  const std::string quota = R"({"ci_gpu_in_sec":{"free":1,"total":2},"ci_in_sec":{"free":3},"credit_in_milli":{},)"
                            R"("dev_gpu_in_sec":{"free":4,"total":5},"dev_in_sec":{"total":6},)"
                            R"("git_in_byte":{"free":7,"total":8},"object_in_byte":{"free":9,"total":10}})";
  EXPECT_EQ(out<VolumeQuotaResp>(quota), quota);
  // An array fills an item by position, free first and then total. The null item is dropped, and
  // the stray top-level "free" is ignored as unknown.
  EXPECT_EQ(out<VolumeQuotaResp>(R"({"git_in_byte":[5,7],"ci_in_sec":null,"free":1})"),
            R"({"git_in_byte":{"free":5,"total":7}})");
  // A third element has no member to go to and is an error rather than being ignored.
  EXPECT_NE(error_of<VolumeQuotaResp>(R"({"git_in_byte":[5,7,9]})"), "<no error>");
  EXPECT_EQ(error_of<VolumeQuotaResp>(R"({"git_in_byte":1})"),
            "invalid type: integer `1`, expected struct QuotaItem at line 1 column 16");

  // Usage values are plain signed integers, so -1 passes while 1.5 and "1" are refused below.
  const std::string used = R"({"ci_gpu_in_sec":1,"ci_in_sec":-1,"credit_in_milli":3,"dev_gpu_in_sec":4,"dev_in_sec":5,)"
                           R"("freeze_ci_gpu_in_sec":6,"freeze_ci_in_sec":7,"freeze_credit_in_milli":8,)"
                           R"("freeze_dev_gpu_in_sec":9,"freeze_dev_in_sec":10,"git_in_byte":11,"object_in_byte":12})";
  EXPECT_EQ(out<VolumeUsedResp>(used), used);
  EXPECT_NE(error_of<VolumeUsedResp>(R"({"ci_in_sec":1.5})"), "<no error>");
  EXPECT_NE(error_of<VolumeUsedResp>(R"({"ci_in_sec":"1"})"), "<no error>");

  const std::string grant =
      R"({"compute_build_corehour":1,"compute_build_desc":"a","compute_build_expire":"e","compute_build_gpu_corehour":2,)"
      R"("compute_build_gpu_desc":"b","compute_build_gpu_expire":"e","compute_develop_corehour":3,)"
      R"("compute_develop_desc":"c","compute_develop_expire":"e","compute_develop_gpu_corehour":4,)"
      R"("compute_develop_gpu_desc":"d","compute_develop_gpu_expire":"e","credit":5,"credit_desc":"f",)"
      R"("credit_expire":"e","storage_git_desc":"g","storage_git_expire":"e","storage_git_gib":6,)"
      R"("storage_object_desc":"h","storage_object_expire":"e","storage_object_gib":7})";
  EXPECT_EQ(out<SpecialAmount>(grant), grant);
  // An empty object and an empty array both give a record with no member set, which is written as
  // {}.
  for (const char* empty : {"{}", "[]"}) {
    EXPECT_EQ(out<SpecialAmount>(empty), "{}");
    EXPECT_EQ(out<VolumeQuotaResp>(empty), "{}");
    EXPECT_EQ(out<VolumeUsedResp>(empty), "{}");
  }
  // Null is accepted for a member but not for the record as a whole.
  EXPECT_EQ(error_of<SpecialAmount>("null"), "invalid type: null, expected struct SpecialAmount at line 1 column 4");

  // Positions follow is_deleted, resource_id, resource_type, slug, volume. A short array leaves
  // the remaining members unset, so the second row has no slug or volume. Volumes stay text in the
  // output.
  EXPECT_EQ(out<std::vector<RepoVolume>>(R"([[true,"7",1,"g/r","2048"],[false,"8",0],{"volume":"1024"}])"),
            R"([{"is_deleted":true,"resource_id":"7","resource_type":1,"slug":"g/r","volume":"2048"},)"
            R"({"is_deleted":false,"resource_id":"8","resource_type":0},{"volume":"1024"}])");
  // A volume given as a number is refused, and so are resource types 5 and -1, although 0 and 1
  // pass above.
  for (const char* bad : {R"([{"volume":1024}])", R"([{"resource_type":5}])", R"([{"resource_type":-1}])",
                          R"([{"is_deleted":1}])", "null", R"(["x"])"}) {
    EXPECT_NE(error_of<std::vector<RepoVolume>>(bad), "<no error>") << bad;
  }
  // The repeat is refused even though the first value was null. The column, 20, is the end of the
  // second key, so its value is never reached.
  EXPECT_EQ(error_of<std::vector<RepoVolume>>(R"([{"slug":null,"slug":"a"}])"),
            "duplicate field `slug` at line 1 column 20");
}

}  // namespace
}  // namespace quarn::api
