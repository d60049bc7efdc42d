// quarnctl knowledge delete
#include "cli/commands/def_helpers.h"

namespace quarn::cli::knowledge {
namespace {

struct DeleteArgs {
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete").about_("删除知识库（不可撤销）").arg(&DeleteArgs::yes, defs::yes_flag());
}

}  // namespace quarn::cli::knowledge
