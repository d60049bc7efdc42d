// quarnctl mission view config show
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission::view::config {
namespace {

using namespace defs;

struct ShowArgs {
  std::string mission;
  std::string view_id;
};

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show")
      .about_("获取视图配置")
      .after_help_(fields({"fields", "group", "id", "selectors", "sorts", "type"}))
      .arg(&ShowArgs::mission, mission_pos())
      .arg(&ShowArgs::view_id, opt("view_id", "id", "VIEW_ID", "视图 ID").required_());
}

}  // namespace quarn::cli::mission::view::config
