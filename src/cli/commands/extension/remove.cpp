// quarnctl extension remove
#include <string>
#include "cli/extension/listing.h"
#include "cli/kit/kit.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

// Filled by the parser from the positional NAME and the confirmation flag.
struct RemoveArgs {
  std::string name;
  bool confirm = false;
};

// Passes the name on exactly as typed, with or without the "quarn-" prefix, and leaves the removal
// and the use of confirm to remove_extension.
void run(Context& ctx, const RemoveArgs& a) { remove_extension(ctx, a.name, a.confirm); }

}  // namespace

// The confirm field is set by --yes or -y; the spelling --confirm is also accepted as a hidden
// alias.
Command remove_command() {
  return Cmd<RemoveArgs>("remove", run)
      .about_("删除已安装的 extension")
      .long_about_("删除已安装的 extension（alias `rm` / `uninstall`）")
      .alias("rm")
      .alias("uninstall")
      .arg(&RemoveArgs::name,
           pos("name", "NAME", "extension 命令名。可带或不带 `quarn-` 前缀（`stats` 与 `quarn-stats` 等价）")
               .required_())
      .arg(&RemoveArgs::confirm,
           flag("confirm", "yes", "确认删除（跳过交互确认）").short_('y').hidden_alias("confirm"));
}

}  // namespace quarn::cli::extension
