// quarnctl build watch
#include <cstdint>
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct WatchArgs {
  std::string sn;
  std::uint64_t interval = 5;
  std::uint64_t max_wait = 7200;
  bool exit_status = false;
};

}  // namespace

Command watch_command() {
  return Cmd<WatchArgs>("watch")
      .about_("Polling 构建状态直到终态")
      .arg(&WatchArgs::sn, sn_pos())
      .arg(&WatchArgs::interval, opt("interval", "interval", "INTERVAL", "Polling 间隔（秒），默认 5")
                                     .short_('i')
                                     .range(ValueType::U64, 0, UINT64_MAX)
                                     .default_(default_text(DefaultConst::U64_5)))
      .arg(&WatchArgs::max_wait, opt("max_wait", "max-wait", "MAX_WAIT", "最大等待时长（秒），默认 7200 = 2 小时")
                                     .range(ValueType::U64, 0, UINT64_MAX)
                                     .default_(default_text(DefaultConst::U64_7200)))
      .arg(&WatchArgs::exit_status,
           flag("exit_status", "exit-status", "终态时退出码用构建退出状态：success 0，其他 1"));
}

}  // namespace quarn::cli::build
