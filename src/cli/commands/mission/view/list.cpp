// quarnctl mission view list
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

struct ListArgs {
  std::string mission;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出视图（meta：id / name / type）")
      .after_help_(fields({"id", "name", "type"}))
      .arg(&ListArgs::mission, mission_pos());
}

}  // namespace quarn::cli::mission::view
