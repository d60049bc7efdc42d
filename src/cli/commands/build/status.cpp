// quarnctl build status
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct StatusArgs {
  std::string sn;
};

}  // namespace

Command status_command() {
  return Cmd<StatusArgs>("status")
      .about_("查询构建状态（alias：view）")
      .alias("view")
      .after_help_(
          sections({{"顶层", {"pipelinesStatus", "status"}},
                    {"pipelinesStatus{}",
                     {"duration", "id", "labels", "metricCoreHours", "metricDuration", "name", "stages", "status"}}}))
      .arg(&StatusArgs::sn, sn_pos());
}

}  // namespace quarn::cli::build
