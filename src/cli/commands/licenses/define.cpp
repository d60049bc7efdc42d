/*
 * Declares licenses as a command that takes its arguments directly, without subcommands; NAME and
 * both options may be left out, and no handler is attached.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_licenses() {
  return top_level_command("licenses")
      .arg(pos("name", "NAME", "查看某个具体依赖的详细信息（含完整 license / authors / repository / description）"))
      .arg(opt("license", "license", "LICENSE", "只列指定 license 类型的依赖（如 MIT / Apache-2.0 / \"MIT OR Apache-2.0\"）"))
      .arg(flag("summary", "summary", "按 license 类型聚合统计依赖数量"));
}

}  // namespace quarn::cli
