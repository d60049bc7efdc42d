// quarnctl extension browse
#include <set>
#include <variant>

#include <fmt/format.h>

#include "cli/commands/extension/common.h"
#include "cli/commands/extension/open.h"
#include "cli/extension/install.h"
#include "cli/extension/listing.h"
#include "cli/extension/manifest.h"
#include "cli/extension/registry.h"
#include "cli/extension/screen.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::extension {
namespace {

struct BrowseArgs {
  bool refresh = false;
};

// Loads the registry, then either prints a plain list or runs the screen and carries out the
// single action it returns.
void run(Context& ctx, const BrowseArgs& a) {
  auto reg = load_extension_registry(a.refresh, ctx.err());
  if (reg.extension.empty())
    throw Error(
        fmt::format("registry 为空，无法 browse。\n\n提示：检查网络后重试 `quarnctl ext browse --refresh`，或访问 {} "
                    "查看 registry 状态",
                    registry_web_url()));
  std::set<std::string> installed;
  // Knowing what is installed is optional here: an Error from the listing leaves the set empty and
  // browsing goes on.
  try {
    for (auto& n : list_installed_extensions()) installed.insert(n);
  } catch (const Error&) {}
  // A pipe or file can't host the full-screen view. This branch has to come before the moves
  // below, since it still reads both collections.
  if (!ctx.out().is_terminal()) {
    print_browse_plain(ctx, reg.extension, installed);
    return;
  }
  BrowseState s;
  s.entries = std::move(reg.extension);
  s.installed = std::move(installed);
  // Pushes out buffered text before the screen takes over the terminal.
  ctx.out().flush();
  ctx.err().flush();
  BrowseAction action = run_browse_screen(std::move(s));
  // The work starts only after the screen has returned, so its output lands in the normal
  // terminal. An action of another kind matches no branch and the command ends quietly.
  if (auto* i = std::get_if<BrowseInstall>(&action)) {
    ctx.out().print("→ quarnctl ext install {}\n\n", i->name);
    InstallRequest req;
    req.argument = i->name;
    req.builtin_names = builtin_command_names();
    install_extension(req, ctx);
  } else if (auto* r = std::get_if<BrowseRemove>(&action)) {
    ctx.out().print("→ quarnctl ext remove {}\n\n", r->name);
    remove_extension(ctx, r->name, false);
  } else if (auto* o = std::get_if<BrowseOpen>(&action)) {
    ctx.out().print("→ 在浏览器打开 {}\n", o->url);
    open_url(ctx, o->url);
  }
}

}  // namespace

Command browse_command() {
  return Cmd<BrowseArgs>("browse", run)
      .about_("在 registry 中以 TUI 浏览 extension（Phase 6 Task D）")
      .long_about_("全屏 TUI 浏览 registry（filter / i 安装 / r 卸载 / w 浏览器打开，Phase 6 Task D）")
      .arg(&BrowseArgs::refresh, refresh_flag());
}

}  // namespace quarn::cli::extension
