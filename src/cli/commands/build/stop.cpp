// quarnctl build stop
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct BuildResult;
}  // namespace quarn::api

namespace quarn::cli::build {
namespace {

using namespace defs;

struct StopArgs {
  std::string sn;
};

}  // namespace

Command stop_command() {
  return Cmd<StopArgs>("stop")
      .about_("停止构建（alias：cancel）")
      .alias("cancel")
      .after_help_(fields_of<api::BuildResult>())
      .arg(&StopArgs::sn, sn_pos());
}

}  // namespace quarn::cli::build
