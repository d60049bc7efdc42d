#include "cli/commands/record_fields_impl.h"

#include "api/records/badges.h"
#include "api/records/builds.h"
#include "api/records/commit_status.h"
#include "api/records/git.h"
#include "api/records/gpg_keys.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/registries.h"
#include "api/records/releases.h"
#include "api/records/repo_details.h"
#include "api/records/repos.h"
#include "api/records/settings.h"
#include "api/records/users.h"

// Records of the commands built before the per-group lists; a group adds
// its own in <group>/record_fields.cpp.
QUARN_RECORD_FIELDS(api::ApiTag)
QUARN_RECORD_FIELDS(api::AssetRecords)
QUARN_RECORD_FIELDS(api::Badge)
QUARN_RECORD_FIELDS(api::BffApiCommitStatus)
QUARN_RECORD_FIELDS(api::Branch)
QUARN_RECORD_FIELDS(api::BranchDetail)
QUARN_RECORD_FIELDS(api::BranchProtection)
QUARN_RECORD_FIELDS(api::BuildResult)
QUARN_RECORD_FIELDS(api::Commit)
QUARN_RECORD_FIELDS(api::CommitAnnotation)
QUARN_RECORD_FIELDS(api::CommitAsset)
QUARN_RECORD_FIELDS(api::GPGPublicKey)
QUARN_RECORD_FIELDS(api::GetBadgeResult)
QUARN_RECORD_FIELDS(api::HeadRef)
QUARN_RECORD_FIELDS(api::Issue)
QUARN_RECORD_FIELDS(api::IssueComment)
QUARN_RECORD_FIELDS(api::Label)
QUARN_RECORD_FIELDS(api::PipelineSettings)
QUARN_RECORD_FIELDS(api::PullRequestComment)
QUARN_RECORD_FIELDS(api::PullRequestSettings)
QUARN_RECORD_FIELDS(api::PullReviewComment)
QUARN_RECORD_FIELDS(api::PushLimitSettings)
QUARN_RECORD_FIELDS(api::RankLanguageList)
QUARN_RECORD_FIELDS(api::Registry4User)
QUARN_RECORD_FIELDS(api::Release)
QUARN_RECORD_FIELDS(api::RepoProperty)
QUARN_RECORD_FIELDS(api::Repos4User)
QUARN_RECORD_FIELDS(api::Repos4UserBase)
QUARN_RECORD_FIELDS(api::TagAnnotation)
QUARN_RECORD_FIELDS(api::UploadBadgeResult)
QUARN_RECORD_FIELDS(api::UserInfo)
QUARN_RECORD_FIELDS(api::UsersResult)
QUARN_RECORD_FIELDS(api::WorkspaceInfo)
