// build: the CI builds of a repository.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace build {
// Assembles the `build` command out of factories that are only declared here and defined elsewhere
// in the same namespace. Because the declarations are written by hand, one whose name or namespace
// drifts from its definition shows up only at link time.
Command list_command();
Command start_command();
Command status_command();
Command stop_command();
Command stage_command();
Command ai_audit_command();
Command ai_requests_command();
Command ai_request_command();
Command rerun_command();
Command watch_command();
Command download_log_command();
Command delete_log_command();
Command crontab_sync_command();
}  // namespace build

// A new subcommand needs both a declaration above and a .sub() call here; the declaration alone
// compiles but leaves the command out. The keys "core" and "ops" are the ones subcommands pass to
// section_, so renaming one means changing it there too.
Command define_build() {
  return top_level_command("build")
      .help_section_("core", "常用命令")
      .help_section_("ops", "日志与运维")
      .help_section_("ai", "AI 用量审计")
      .example_("quarnctl build list")
      .example_("quarnctl build start -b main -e push")
      .example_("quarnctl build status <SN>")
      .example_("quarnctl build watch <SN>")
      .example_("quarnctl build ai-audit <SN> <PIPELINE_ID>")
      .example_("quarnctl build stop <SN>")
      .example_("quarnctl build rerun <SN>")
      .sub(build::list_command())
      .sub(build::start_command())
      .sub(build::status_command())
      .sub(build::stop_command())
      .sub(build::stage_command())
      .sub(build::ai_audit_command())
      .sub(build::ai_requests_command())
      .sub(build::ai_request_command())
      .sub(build::rerun_command())
      .sub(build::watch_command())
      .sub(build::download_log_command())
      .sub(build::delete_log_command())
      .sub(build::crontab_sync_command())
      .as_group();
}

}  // namespace quarn::cli
