// quarnctl mission view add
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

struct AddArgs {
  std::string mission;
  std::string name;
  std::string view_type;
  std::optional<std::string> view_id;
};

}  // namespace

Command add_command() {
  return Cmd<AddArgs>("add")
      .about_("新增视图（不带 --id）或修改视图 meta（带 --id）")
      .arg(&AddArgs::mission, mission_pos())
      .arg(&AddArgs::name, opt("name", "name", "NAME", "视图名称").required_())
      .arg(&AddArgs::view_type, opt("view_type", "type", "VIEW_TYPE", "视图类型").required_())
      .arg(&AddArgs::view_id, opt("view_id", "id", "VIEW_ID", "视图 ID（修改已有视图时指定）"));
}

}  // namespace quarn::cli::mission::view
