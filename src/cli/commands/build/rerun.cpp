// quarnctl build rerun
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct BuildResult;
}  // namespace quarn::api

namespace quarn::cli::build {
namespace {

using namespace defs;

struct RerunArgs {
  std::string sn;
  std::string event;
  bool sync = false;
};

}  // namespace

Command rerun_command() {
  return Cmd<RerunArgs>("rerun")
      .about_("按 SN 重跑历史构建")
      .after_help_(fields_of<api::BuildResult>())
      .arg(&RerunArgs::sn, sn_pos("要重跑的构建号"))
      .arg(&RerunArgs::event,
           opt("event", "event", "EVENT", "触发事件名，默认 `api_trigger`。")
               .short_('e')
               .long_help_(
                   "触发事件名，默认 `api_trigger`。\n\nQUARN 服务端硬性要求是 `api_trigger` 或 `api_trigger_*` "
                   "前缀， 其他 event（`vscode` / `push` / `pr` / `cron`）都是平台内部通道触发，不能从 API 反向触发。")
               .default_("api_trigger"))
      .arg(&RerunArgs::sync, flag("sync", "sync", "等待构建正式触发再返回"));
}

}  // namespace quarn::cli::build
