// The readers and writers of this area's records, compiled once here.
#include "api/records/security.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(CodeIssueSummary, CodeSensitiveSummary, CodeVulOverview, OpenAPIArtifactVulOverview,
                   CodeLicenseOverview, OpenAPIArtifactLicenseOverview, SkillScanOverview, CodeSbomOverview,
                   OpenAPIArtifactSbomOverview, RepoSecurityRiskCnt, RepoSecurityOverview)

}  // namespace quarn::api
