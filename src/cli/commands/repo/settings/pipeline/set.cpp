// quarnctl repo settings pipeline set
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::pipeline {
namespace {

using namespace defs;

// Changes a repository's automatic build triggers by read, merge and write. run fetches the
// current settings, lays the given options over them and sends the whole object back; with no
// option given, the object goes back as it was read.
struct SetArgs {
  std::optional<std::string> repo;
  std::optional<bool> auto_trigger;
  std::optional<bool> auto_trigger_by_npc;
  std::optional<bool> fork_auto_trigger;
};

void run(Context& ctx, const SetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  const auto& client = ctx.client();
  // The PUT replaces the whole object: start from what the platform holds.
  auto s = api::get_pipeline_settings(client, repo);
  // Tests whether the option was given, not its value: false enters the branch and is stored,
  // while an absent option keeps what was read.
  if (a.auto_trigger) s.auto_trigger = a.auto_trigger;
  if (a.auto_trigger_by_npc) s.auto_trigger_by_npc = a.auto_trigger_by_npc;
  // The option and the record name this setting differently; this line is what ties the two
  // together.
  if (a.fork_auto_trigger) s.forked_repo_auto_trigger = a.fork_auto_trigger;
  api::update_pipeline_settings(client, repo, s);
  ctx.err().print("✓ 流水线构建设置已更新\n");
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("更新流水线构建设置")
      .arg(&SetArgs::repo, repo_opt())
      .arg(&SetArgs::auto_trigger, bool_opt("auto-trigger", "AUTO_TRIGGER", "是否按 .quarn.yml 自动触发构建"))
      .arg(&SetArgs::auto_trigger_by_npc,
           bool_opt("auto-trigger-by-npc", "AUTO_TRIGGER_BY_NPC", "是否允许 NPC 自动触发云端构建"))
      .arg(&SetArgs::fork_auto_trigger,
           bool_opt("fork-auto-trigger", "FORK_AUTO_TRIGGER", "是否允许 Fork 仓库自动触发构建"));
}

}  // namespace quarn::cli::repo::settings::pipeline
