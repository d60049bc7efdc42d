// quarnctl workspace delete
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct DeleteArgs {
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除工作区")
      .arg(&DeleteArgs::pipeline_id, opt("pipeline_id", "pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
      .arg(&DeleteArgs::sn, opt("sn", "sn", "SN", "流水线构建号"));
}

}  // namespace quarn::cli::workspace
