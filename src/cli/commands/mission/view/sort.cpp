// quarnctl mission view sort
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission::view {
namespace {

using namespace defs;

struct SortArgs {
  std::string mission;
  std::vector<std::string> ids;
};

}  // namespace

Command sort_command() {
  return Cmd<SortArgs>("sort")
      .about_("重排视图顺序")
      .arg(&SortArgs::mission, mission_pos())
      .arg(&SortArgs::ids,
           opt("ids", "ids", "IDS", "视图 ID 列表（按期望顺序排列，逗号分隔）").multiple_().delimiter(','));
}

}  // namespace quarn::cli::mission::view
