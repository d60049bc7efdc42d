// quarnctl issue exist
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

struct ExistArgs {
  std::string number;
};

}  // namespace

Command exist_command() {
  return Cmd<ExistArgs>("exist").about_("检查 Issue 是否存在").arg(&ExistArgs::number, number_pos());
}

}  // namespace quarn::cli::issue
