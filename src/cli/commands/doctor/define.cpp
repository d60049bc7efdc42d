/*
 * Declares the doctor command's arguments: two switches added to the shared top-level command
 * head.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_doctor() {
  return top_level_command("doctor")
      .arg(flag("offline", "offline", "跳过网络相关检查（适合离线环境）"))
      .arg(flag("json", "json", "以 JSON 格式输出（方便脚本与 CI 解析）"));
}

}  // namespace quarn::cli
