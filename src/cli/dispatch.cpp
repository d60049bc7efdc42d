#include "cli/dispatch.h"

#include <string>
#include <vector>

#include "cli/extension/run.h"
#include "cli/handlers.h"
#include "cli/main.h"
#include "util/error.h"
#include "cli/completion.h"

namespace quarn::cli {
namespace {

struct Dispatcher {
  core::Context& ctx;
  const Command& root;

  void operator()(const alias::AliasCommand& c) const { run_alias_command(ctx, c); }
  void operator()(const api::ApiArgs& a) const { run_api_command(ctx, a); }
  void operator()(const auth::AuthCommand& c) const { run_auth_command(ctx, c); }
  void operator()(const badge::BadgeCommand& c) const { run_badge_command(ctx, c); }
  void operator()(const browse::BrowseArgs& a) const { run_browse_command(ctx, a); }
  void operator()(const info::InfoArgs& a) const { run_info_command(ctx, a); }
  void operator()(const doctor::DoctorArgs& a) const { run_doctor_command(ctx, a); }
  void operator()(const build::BuildCommand& c) const { run_build_command(ctx, c); }
  void operator()(const config::ConfigCommand& c) const { run_config_command(ctx, c); }
  void operator()(const completion::CompletionArgs& a) const {
    if (!a.shell) {
      write_stderr(completion_missing_shell_text());
      throw ExitStatus{2};
    }
    run_completion(*a.shell, root);
  }
  void operator()(const version::VersionArgs&) const { write_stdout("quarnctl " + root.long_version + "\n"); }
  void operator()(const issue::IssueCommand& c) const { run_issue_command(ctx, c); }
  void operator()(const pull::PullCommand& c) const { run_pr_command(ctx, c); }
  void operator()(const release::ReleaseCommand& c) const { run_release_command(ctx, c); }
  void operator()(const repo::RepoCommand& c) const { run_repo_command(ctx, c); }
  void operator()(const asset::AssetCommand& c) const { run_asset_command(ctx, c); }
  void operator()(const commit::CommitCommand& c) const { run_commit_command(ctx, c); }
  void operator()(const download::DownloadArgs& a) const { run_download_command(ctx, a); }
  void operator()(const gpg_key::GpgKeyCommand& c) const { run_gpg_key_command(ctx, c); }
  void operator()(const label::LabelCommand& c) const { run_label_command(ctx, c); }
  void operator()(const licenses::LicensesArgs& a) const { run_licenses_command(ctx, a); }
  void operator()(const knowledge::KnowledgeCommand& c) const { run_knowledge_command(ctx, c); }
  void operator()(const mission::MissionCommand& c) const { run_mission_command(ctx, c); }
  void operator()(const npc::NpcCommand& c) const { run_npc_command(ctx, c); }
  void operator()(const registry::RegistryCommand& c) const { run_registry_command(ctx, c); }
  void operator()(const group::GroupCommand& c) const { run_group_command(ctx, c); }
  void operator()(const extension::ExtensionCommand& c) const { run_extension_command(ctx, c); }
  void operator()(const skill::SkillCommand& c) const { run_skill_command(ctx, c); }
  void operator()(const user::UserCommand& c) const { run_user_command(ctx, c); }
  void operator()(const workspace::WorkspaceCommand& c) const { run_workspace_command(ctx, c); }
  void operator()(const External& e) const {
    if (e.words.empty())
      throw Error("外部命令收到空参数列表（参数解析器内部错误）");
    std::vector<std::string> rest(e.words.begin() + 1, e.words.end());
    int code = extension::run_extension(e.words.front(), rest, ctx);
    throw ExitStatus{code};
  }
};

}  // namespace

void dispatch(core::Context& ctx, const Commands& command, const Command& root) {
  std::visit(Dispatcher{ctx, root}, command);
}

}  // namespace quarn::cli
