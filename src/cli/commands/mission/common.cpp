/*
 * Throws unless there is text on both sides of the path's last slash.
 */
#include "cli/commands/mission/common.h"

#include <fmt/format.h>

#include "util/error.h"

namespace quarn::cli::mission {

void require_mission_path(std::string_view mission) {
  const auto slash = mission.rfind('/');
  bool ok = slash != std::string_view::npos && slash > 0 && slash + 1 < mission.size();
  // Refuses empty inner segments: "a//b" passes the slash test but fails here.
  for (std::size_t i = 0; ok && i + 1 < mission.size(); ++i)
    if (mission[i] == '/' && mission[i + 1] == '/') ok = false;
  if (!ok) throw Error(fmt::format("任务集路径 `{}` 无效，应为 `组织路径/任务集`", mission));
}

}  // namespace quarn::cli::mission
