#include "cli/commands/record_fields.h"

#include <algorithm>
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
std::string fields_of() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... f) { (keys.emplace_back(f.key), ...); }, R::quarn_json_fields());
  std::sort(keys.begin(), keys.end());
  return append_json_fields_help_flat(keys);
}

// Every record a command's help lists.
template std::string fields_of<api::ApiTag>();
template std::string fields_of<api::AssetRecords>();
template std::string fields_of<api::Badge>();
template std::string fields_of<api::BffApiCommitStatus>();
template std::string fields_of<api::Branch>();
template std::string fields_of<api::BranchDetail>();
template std::string fields_of<api::BranchProtection>();
template std::string fields_of<api::BuildResult>();
template std::string fields_of<api::Commit>();
template std::string fields_of<api::CommitAnnotation>();
template std::string fields_of<api::CommitAsset>();
template std::string fields_of<api::GPGPublicKey>();
template std::string fields_of<api::HeadRef>();
template std::string fields_of<api::Issue>();
template std::string fields_of<api::IssueComment>();
template std::string fields_of<api::Label>();
template std::string fields_of<api::PipelineSettings>();
template std::string fields_of<api::PullRequestComment>();
template std::string fields_of<api::PullRequestSettings>();
template std::string fields_of<api::PullReviewComment>();
template std::string fields_of<api::PushLimitSettings>();
template std::string fields_of<api::RankLanguageList>();
template std::string fields_of<api::Registry4User>();
template std::string fields_of<api::Release>();
template std::string fields_of<api::RepoProperty>();
template std::string fields_of<api::Repos4User>();
template std::string fields_of<api::Repos4UserBase>();
template std::string fields_of<api::TagAnnotation>();
template std::string fields_of<api::UploadBadgeResult>();
template std::string fields_of<api::UserInfo>();
template std::string fields_of<api::WorkspaceInfo>();

}  // namespace quarn::cli::defs
