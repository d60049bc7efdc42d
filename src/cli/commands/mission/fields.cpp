// quarnctl mission fields
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

struct FieldsArgs {
  std::string mission;
  std::string type_;
};

}  // namespace

Command fields_command() {
  return Cmd<FieldsArgs>("fields")
      .about_("列出任务集属性")
      .after_help_(fields({"interaction_type", "name", "operators", "value"}) +
                   "\n\n其中 name 是筛选 selector 使用的字段 key，value 是可选值数组。")
      .arg(&FieldsArgs::mission, mission_pos("任务集完整路径"))
      .arg(&FieldsArgs::type_,
           opt("type_", "type", "TYPE", "资源类型").possible({"issues", "pull_requests"}).default_("issues"));
}

}  // namespace quarn::cli::mission
