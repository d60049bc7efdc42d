// quarnctl build delete-log
#include <string>

#include "cli/commands/build/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct DeleteLogArgs {
  std::string sn;
  bool yes = false;
};

}  // namespace

Command delete_log_command() {
  return Cmd<DeleteLogArgs>("delete-log")
      .about_("删除构建日志")
      .arg(&DeleteLogArgs::sn, sn_pos())
      .arg(&DeleteLogArgs::yes, yes_flag());
}

}  // namespace quarn::cli::build
