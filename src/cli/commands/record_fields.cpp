#include "cli/commands/record_fields.h"

#include <string>
#include <tuple>
#include <vector>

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
#include "cli/tree/json_fields.h"

namespace quarn::cli::defs {

template <class R>
std::vector<std::string> keys_of() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... f) { (keys.emplace_back(f.key), ...); }, R::quarn_json_fields());
  return keys;
}

template <class R>
std::string fields_of() {
  return append_json_fields_help_flat(keys_of<R>());
}

// Every record a command's help lists.
template std::vector<std::string> keys_of<api::ApiTag>();
template std::string fields_of<api::ApiTag>();
template std::vector<std::string> keys_of<api::AssetRecords>();
template std::string fields_of<api::AssetRecords>();
template std::vector<std::string> keys_of<api::Badge>();
template std::string fields_of<api::Badge>();
template std::vector<std::string> keys_of<api::BffApiCommitStatus>();
template std::string fields_of<api::BffApiCommitStatus>();
template std::vector<std::string> keys_of<api::Branch>();
template std::string fields_of<api::Branch>();
template std::vector<std::string> keys_of<api::BranchDetail>();
template std::string fields_of<api::BranchDetail>();
template std::vector<std::string> keys_of<api::BranchProtection>();
template std::string fields_of<api::BranchProtection>();
template std::vector<std::string> keys_of<api::BuildResult>();
template std::string fields_of<api::BuildResult>();
template std::vector<std::string> keys_of<api::Commit>();
template std::string fields_of<api::Commit>();
template std::vector<std::string> keys_of<api::CommitAnnotation>();
template std::string fields_of<api::CommitAnnotation>();
template std::vector<std::string> keys_of<api::CommitAsset>();
template std::string fields_of<api::CommitAsset>();
template std::vector<std::string> keys_of<api::GPGPublicKey>();
template std::string fields_of<api::GPGPublicKey>();
template std::vector<std::string> keys_of<api::GetBadgeResult>();
template std::string fields_of<api::GetBadgeResult>();
template std::vector<std::string> keys_of<api::HeadRef>();
template std::string fields_of<api::HeadRef>();
template std::vector<std::string> keys_of<api::Issue>();
template std::string fields_of<api::Issue>();
template std::vector<std::string> keys_of<api::IssueComment>();
template std::string fields_of<api::IssueComment>();
template std::vector<std::string> keys_of<api::Label>();
template std::string fields_of<api::Label>();
template std::vector<std::string> keys_of<api::PipelineSettings>();
template std::string fields_of<api::PipelineSettings>();
template std::vector<std::string> keys_of<api::PullRequestComment>();
template std::string fields_of<api::PullRequestComment>();
template std::vector<std::string> keys_of<api::PullRequestSettings>();
template std::string fields_of<api::PullRequestSettings>();
template std::vector<std::string> keys_of<api::PullReviewComment>();
template std::string fields_of<api::PullReviewComment>();
template std::vector<std::string> keys_of<api::PushLimitSettings>();
template std::string fields_of<api::PushLimitSettings>();
template std::vector<std::string> keys_of<api::RankLanguageList>();
template std::string fields_of<api::RankLanguageList>();
template std::vector<std::string> keys_of<api::Registry4User>();
template std::string fields_of<api::Registry4User>();
template std::vector<std::string> keys_of<api::Release>();
template std::string fields_of<api::Release>();
template std::vector<std::string> keys_of<api::RepoProperty>();
template std::string fields_of<api::RepoProperty>();
template std::vector<std::string> keys_of<api::Repos4User>();
template std::string fields_of<api::Repos4User>();
template std::vector<std::string> keys_of<api::Repos4UserBase>();
template std::string fields_of<api::Repos4UserBase>();
template std::vector<std::string> keys_of<api::TagAnnotation>();
template std::string fields_of<api::TagAnnotation>();
template std::vector<std::string> keys_of<api::UploadBadgeResult>();
template std::string fields_of<api::UploadBadgeResult>();
template std::vector<std::string> keys_of<api::UserInfo>();
template std::string fields_of<api::UserInfo>();
template std::vector<std::string> keys_of<api::UsersResult>();
template std::string fields_of<api::UsersResult>();
template std::vector<std::string> keys_of<api::WorkspaceInfo>();
template std::string fields_of<api::WorkspaceInfo>();

}  // namespace quarn::cli::defs
