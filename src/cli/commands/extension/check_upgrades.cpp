// quarnctl extension _check-upgrades: the background upgrade check's entry.
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::extension {

Command check_upgrades_command() {
  const std::string check = "(internal) detached 后台 upgrade check 子进程入口（Phase 6 Task C，hidden）";
  return Cmd<NoArgs>("_check-upgrades")
      .about_(check)
      .long_about_(
          check +
          "\n\n用户不应直接调用：这是 check_if_needed_detached 启动的子进程入口，运行 check_all_quiet 后静默退出；"
          "不打印 pending notices，避免与父进程的 print_pending_notices 冲突。")
      .hidden_();
}

}  // namespace quarn::cli::extension
