// quarnctl skill list
#include "cli/commands/def_helpers.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct ListArgs {
  bool json = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出已装的 skill（alias `ls`）")
      .alias("ls")
      .arg(&ListArgs::json, flag("json", "json", "显示完整 lockfile entry JSON"));
}

}  // namespace quarn::cli::skill
