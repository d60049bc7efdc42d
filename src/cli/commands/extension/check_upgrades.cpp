// quarnctl extension _check-upgrades: the background upgrade check's entry.
#include <string>
#include "cli/extension/upgrade.h"
#include "cli/kit/kit.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

void run(Context& ctx, const NoArgs&) {
  try {
    check_all_quiet(ctx);
  } catch (...) {
    // The background check is silent: whatever failed is tried again tomorrow.
  }
}

}  // namespace

Command check_upgrades_command() {
  const std::string check = "(internal) detached 后台 upgrade check 子进程入口（Phase 6 Task C，hidden）";
  return Cmd<NoArgs>("_check-upgrades", run)
      .about_(check)
      .long_about_(
          check +
          "\n\n用户不应直接调用：这是 check_if_needed_detached 启动的子进程入口，运行 check_all_quiet 后静默退出；"
          "不打印 pending notices，避免与父进程的 print_pending_notices 冲突。")
      .hidden_();
}

}  // namespace quarn::cli::extension
