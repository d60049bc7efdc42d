#pragma once
// One handler per top-level group or command: the context and the group's
// command value in, success or a thrown quarn::Error out (quarn::ExitStatus to
// end with a status of its own).
#include "cli/root.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli {

using core::Context;

void run_alias_command(Context& ctx, const alias::AliasCommand& cmd);
void run_api_command(Context& ctx, const api::ApiArgs& args);
void run_auth_command(Context& ctx, const auth::AuthCommand& cmd);
void run_badge_command(Context& ctx, const badge::BadgeCommand& cmd);
void run_browse_command(Context& ctx, const browse::BrowseArgs& args);
void run_info_command(Context& ctx, const info::InfoArgs& args);
void run_doctor_command(Context& ctx, const doctor::DoctorArgs& args);
void run_build_command(Context& ctx, const build::BuildCommand& cmd);
void run_config_command(Context& ctx, const config::ConfigCommand& cmd);
void run_issue_command(Context& ctx, const issue::IssueCommand& cmd);
void run_pr_command(Context& ctx, const pull::PullCommand& cmd);
void run_release_command(Context& ctx, const release::ReleaseCommand& cmd);
void run_repo_command(Context& ctx, const repo::RepoCommand& cmd);
void run_asset_command(Context& ctx, const asset::AssetCommand& cmd);
void run_commit_command(Context& ctx, const commit::CommitCommand& cmd);
void run_download_command(Context& ctx, const download::DownloadArgs& args);
void run_gpg_key_command(Context& ctx, const gpg_key::GpgKeyCommand& cmd);
void run_label_command(Context& ctx, const label::LabelCommand& cmd);
void run_licenses_command(Context& ctx, const licenses::LicensesArgs& args);
void run_knowledge_command(Context& ctx, const knowledge::KnowledgeCommand& cmd);
void run_mission_command(Context& ctx, const mission::MissionCommand& cmd);
void run_npc_command(Context& ctx, const npc::NpcCommand& cmd);
// The registry group: list, delete and member-add inline, the rest delegated.
void run_registry_command(Context& ctx, const registry::RegistryCommand& cmd);
void run_group_command(Context& ctx, const group::GroupCommand& cmd);
void run_extension_command(Context& ctx, const extension::ExtensionCommand& cmd);
void run_skill_command(Context& ctx, const skill::SkillCommand& cmd);
void run_user_command(Context& ctx, const user::UserCommand& cmd);
void run_workspace_command(Context& ctx, const workspace::WorkspaceCommand& cmd);

}  // namespace quarn::cli
