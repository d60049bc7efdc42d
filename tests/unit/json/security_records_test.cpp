// Security overview records of a repository and of a registry artifact.
#include <gtest/gtest.h>

#include <string>

#include "api/records/security.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Covers the overview in object form, in array form and with bad values, then the smaller artifact
// summaries. The body lists its keys alphabetically, the order in which they are written, so it
// serves as both input and expected output.
TEST(SecurityRecords, RepositoryOverviewAndArtifactSummaries) {
  const std::string body =
      R"({"code_issue":{"critical_count":1,"critical_ignore_count":2,"enable":true,"high_count":3,)"
      R"("high_ignore_count":4,"ignored":5,"low_count":6,"low_ignore_count":7,"medium_count":8,)"
      R"("medium_ignore_count":9,"open":10},"code_license":{"enable":false,"high_risk_cnt":1,"low_risk_cnt":2,)"
      R"("medium_risk_cnt":3,"na_risk_cnt":4},"code_sbom":{},"code_sensitive":{"enable":true,"high_count":1,)"
      R"("high_ignore_count":2,"ignored":3,"low_count":4,"low_ignore_count":5,"medium_count":6,)"
      R"("medium_ignore_count":7,"open":-1},"code_vulnerability":{"critical_vul_ignore_cnt":1,)"
      R"("critical_vul_open_cnt":2,"enable":true,"high_vul_ignore_cnt":3,"high_vul_open_cnt":4,"ignored":5,)"
      R"("low_vul_ignore_cnt":6,"low_vul_open_cnt":7,"medium_vul_ignore_cnt":8,"medium_vul_open_cnt":9,"open":10},)"
      R"("risk_cnt":{"code_issue_enable":true,"code_issue_risk_cnt":1,"code_license_enable":false,)"
      R"("code_license_risk_cnt":2,"code_sbom_enable":true,"code_sensitive_enable":true,"code_sensitive_risk_cnt":3,)"
      R"("code_vulnerability_enable":true,"code_vulnerability_risk_cnt":4,"enable":true,"skill_scan_enable":false,)"
      R"("skill_scan_risk_cnt":5,"total":15},"skill_scan":{"enable":true,"high_risk_cnt":1,"low_risk_cnt":2,)"
      R"("medium_risk_cnt":3}})";
  // The counts within a section mostly differ from one another, so a count stored under the wrong
  // key would change the text. The open count of -1 shows that negative numbers pass.
  EXPECT_EQ(out<RepoSecurityOverview>(body), body);
  EXPECT_EQ(out<RepoSecurityOverview>("{}"), "{}");
  // An empty array is a valid array form in which no position is filled, so it equals {}.
  EXPECT_EQ(out<RepoSecurityOverview>("[]"), "{}");
  EXPECT_EQ(out<RepoSecurityOverview>(R"({"code_sbom":null,"risk_cnt":{"total":3}})"), R"({"risk_cnt":{"total":3}})");
  // critical_count is a member of code_issue but not of code_sensitive. It is skipped here, and
  // the section itself stays as an empty object.
  EXPECT_EQ(out<RepoSecurityOverview>(R"({"code_sensitive":{"critical_count":1}})"), R"({"code_sensitive":{}})");
  // The first two positions are null and stay absent; the third is code_sbom, itself given in
  // array form with enable as its first position.
  EXPECT_EQ(out<RepoSecurityOverview>("[null,null,[true]]"), R"({"code_sbom":{"enable":true}})");
  EXPECT_EQ(out<RepoSecurityOverview>("[null,null,[]]"), R"({"code_sbom":{}})");
  // The inner record has a single position, so a second element is an error and isn't ignored the
  // way an unknown key is.
  EXPECT_NE(error_of<RepoSecurityOverview>("[null,null,[true,false]]"), "<no error>");
  EXPECT_EQ(error_of<RepoSecurityOverview>("null"),
            "invalid type: null, expected struct RepoSecurityOverview at line 1 column 4");
  EXPECT_EQ(error_of<RepoSecurityOverview>(R"({"code_vulnerability":1})"),
            "invalid type: integer `1`, expected struct CodeVulOverview at line 1 column 23");
  // The first enable is null, yet it counts as seen, so the second one is a duplicate.
  EXPECT_EQ(error_of<CodeSbomOverview>(R"({"enable":null,"enable":true})"),
            "duplicate field `enable` at line 1 column 23");
  // Nothing is converted: a fraction or a quoted number is no count, and 1 or "true" is no
  // boolean. Only the failure is checked, and the text is printed when one is accepted.
  for (const char* bad : {R"({"code_issue":{"open":1.5}})", R"({"code_issue":{"open":"5"}})",
                          R"({"code_issue":{"enable":1}})", R"({"risk_cnt":{"enable":"true"}})"}) {
    EXPECT_NE(error_of<RepoSecurityOverview>(bad), "<no error>") << bad;
  }

  // The artifact form has no ignored member, so the 9 is dropped while the other values are kept.
  EXPECT_EQ(out<OpenAPIArtifactVulOverview>(R"({"critical_vul_open_cnt":1,"enable":true,"high_vul_open_cnt":2,)"
                                            R"("ignored":9,"low_vul_open_cnt":3,"medium_vul_open_cnt":4,"open":10})"),
            R"({"critical_vul_open_cnt":1,"enable":true,"high_vul_open_cnt":2,"low_vul_open_cnt":3,)"
            R"("medium_vul_open_cnt":4,"open":10})");
  // The positions follow the alphabetical order of the keys, enable first and na_risk_cnt last.
  EXPECT_EQ(out<OpenAPIArtifactLicenseOverview>("[true,1,2,3,4]"),
            R"({"enable":true,"high_risk_cnt":1,"low_risk_cnt":2,"medium_risk_cnt":3,"na_risk_cnt":4})");
  EXPECT_EQ(out<OpenAPIArtifactSbomOverview>(R"({"enable":false})"), R"({"enable":false})");
}

}  // namespace
}  // namespace quarn::api
