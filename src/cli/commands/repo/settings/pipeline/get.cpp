// quarnctl repo settings pipeline get
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Reads a repository's pipeline build settings and shows them as JSON or as a short text block.
// run settles the repository, fetches the settings once and returns early in JSON mode; otherwise
// it builds the block in one string and prints it in a single call.
struct PipelineSettings;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::pipeline {
namespace {

using namespace defs;

struct GetArgs {
  std::optional<std::string> repo;
};

void run(Context& ctx, const GetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto s = api::get_pipeline_settings(ctx.client(), repo);
  if (ctx.json()) {
    core::print_json(ctx, s);
    return;
  }
  // cron_auto_trigger shows in JSON only.
  std::string o = "流水线构建设置:\n";
  // Labels are padded by hand, a Chinese character counting as two columns: 12 + 1 + 11 here and
  // 16 + 1 + 7 on the NPC line both give 24, so the marks line up.
  o += fmt::format("  自动触发构建:           {}\n", mark(s.auto_trigger));
  o += fmt::format("  NPC 自动触发构建:       {}\n", mark(s.auto_trigger_by_npc));
  o += fmt::format("  Fork 仓库自动触发:      {}\n", mark(s.forked_repo_auto_trigger));
  ctx.out().print(o);
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("查看流水线构建设置")
      .after_help_(fields_of<api::PipelineSettings>())
      .arg(&GetArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::pipeline
