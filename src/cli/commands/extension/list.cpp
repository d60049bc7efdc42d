// quarnctl extension list
#include "cli/commands/extension/common.h"
#include "cli/commands/extension/open.h"
#include "cli/extension/listing.h"
#include "cli/extension/manifest.h"
#include "cli/extension/registry.h"
#include "cli/extension/staging.h"
#include "cli/extension/state.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::extension {
namespace {

struct ListArgs {
  bool json = false;
  bool web = false;
};

void run(Context& ctx, const ListArgs& a) {
  if (a.web) {
    open_registry_web(ctx);
    return;
  }
  check_if_needed_detached();
  // What a killed install, upgrade or removal left is settled before the
  // folders are read.
  recover_interrupted_changes();
  auto names = list_installed_extensions();
  ExtensionStateFile state;
  try {
    state = read_extension_state();
  } catch (const Error&) {
    // No latest tags known: the list shows no update marks.
  }
  print_installed_list(ctx, names, state, a.json || ctx.json());
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出已安装的 extension")
      .long_about_("列出已安装的 extension（alias `ls`）")
      .alias("ls")
      .arg(&ListArgs::json, json_flag())
      .arg(&ListArgs::web, web_flag());
}

}  // namespace quarn::cli::extension
