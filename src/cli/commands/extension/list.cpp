// quarnctl extension list
#include "cli/commands/def_helpers.h"
#include "cli/commands/extension/common.h"

namespace quarn::cli::extension {
namespace {

struct ListArgs {
  bool json = false;
  bool web = false;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出已安装的 extension")
      .long_about_("列出已安装的 extension（alias `ls`）")
      .alias("ls")
      .arg(&ListArgs::json, json_flag())
      .arg(&ListArgs::web, web_flag());
}

}  // namespace quarn::cli::extension
