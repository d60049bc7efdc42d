// quarnctl repo events
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

struct EventsArgs {
  std::optional<std::string> repo;
  std::optional<std::string> date;
  std::optional<std::uint8_t> hour;
};

}  // namespace

Command events_command() {
  return Cmd<EventsArgs>("events")
      .about_("获取仓库动态")
      .arg(&EventsArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&EventsArgs::date, opt("date", "date", "DATE", "查询日期（格式：YYYY-MM-DD，默认今天）").short_('d'))
      .arg(&EventsArgs::hour, opt("hour", "hour", "HOUR", "指定小时").range(ValueType::U8, 0, 255));
}

}  // namespace quarn::cli::repo
