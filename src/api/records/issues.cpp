// The readers and writers of this area's records, compiled once here.
#include "api/records/issues.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Label, StatusGroup, Issue, RepoInfo, UserIssue, LabelInfo, IssueProperty, IssueDetail,
                   VcsBffApiSceneReaction, IssueComment, IssueActivity, IssuePropertyUpdateResult, AssetUploadUrlBody,
                   IssueAssetUploadURL, AssetGroup, AssetGroupBody)

}  // namespace quarn::api
