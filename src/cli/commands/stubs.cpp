// Handlers of groups whose commands are not built yet: each says so plainly.
// A group's real handler replaces its line here.
#include <string>

#include "cli/handlers.h"
#include "util/error.h"

namespace quarn::cli {
namespace {

// Ends every handler below by throwing, so an unbuilt command fails instead of returning as if it
// had succeeded. `group` is appended to the message and must be a non-null string: "badge" ends it
// with "quarnctl badge".
[[noreturn]] void not_built(const char* group) {
  throw Error(std::string("该命令尚未实现：quarnctl ") + group);
}

}  // namespace

// The parameters are unnamed because nothing in them is read: parsed subcommands and options make
// no difference to the error. A real handler with the same signature defined elsewhere needs its
// line here removed, or the program has two definitions of one function and fails to link.
void run_badge_command(Context&, const badge::BadgeCommand&) { not_built("badge"); }
void run_build_command(Context&, const build::BuildCommand&) { not_built("build"); }
void run_issue_command(Context&, const issue::IssueCommand&) { not_built("issue"); }
// The text is the word typed on the command line, "pr", not the namespace name `pull`; keep it so
// when editing, as users see it in the error.
void run_pr_command(Context&, const pull::PullCommand&) { not_built("pr"); }
void run_release_command(Context&, const release::ReleaseCommand&) { not_built("release"); }
void run_repo_command(Context&, const repo::RepoCommand&) { not_built("repo"); }
void run_asset_command(Context&, const asset::AssetCommand&) { not_built("asset"); }
void run_commit_command(Context&, const commit::CommitCommand&) { not_built("commit"); }
// Takes an argument struct where its neighbours take a command type; it is discarded the same way.
void run_download_command(Context&, const download::DownloadArgs&) { not_built("download"); }
void run_label_command(Context&, const label::LabelCommand&) { not_built("label"); }
void run_knowledge_command(Context&, const knowledge::KnowledgeCommand&) { not_built("knowledge"); }
void run_mission_command(Context&, const mission::MissionCommand&) { not_built("mission"); }
void run_npc_command(Context&, const npc::NpcCommand&) { not_built("npc"); }
void run_group_command(Context&, const group::GroupCommand&) { not_built("group"); }
void run_extension_command(Context&, const extension::ExtensionCommand&) { not_built("extension"); }
void run_skill_command(Context&, const skill::SkillCommand&) { not_built("skill"); }
void run_user_command(Context&, const user::UserCommand&) { not_built("user"); }
void run_workspace_command(Context&, const workspace::WorkspaceCommand&) { not_built("workspace"); }

}  // namespace quarn::cli

