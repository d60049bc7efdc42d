// quarnctl workspace stop
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct StopArgs {
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};

}  // namespace

Command stop_command() {
  return Cmd<StopArgs>("stop")
      .about_("停止工作区")
      .after_help_(fields({"buildLogUrl", "message", "sn"}))
      .arg(&StopArgs::pipeline_id, opt("pipeline_id", "pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
      .arg(&StopArgs::sn, opt("sn", "sn", "SN", "流水线构建号"));
}

}  // namespace quarn::cli::workspace
