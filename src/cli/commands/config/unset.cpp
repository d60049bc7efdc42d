// quarnctl config unset
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands/config/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "util/error.h"

namespace quarn::cli::config {
namespace {

using namespace defs;

struct UnsetArgs {
  std::string key;
};

void run(Context& ctx, const UnsetArgs& a) {
  // An unknown key is an error even when no file exists, because this test comes first.
  if (!core::config_is_known_key(a.key)) throw Error(core::config_unknown_key_message(a.key));
  auto path = core::config_path();
  std::error_code ec;
  // Nothing can be set without a file, so the command ends before the update step is reached.
  if (!std::filesystem::exists(path, ec)) {
    ctx.err().print("{} 本就未设置，无需清除\n", a.key);
    return;
  }
  // Lives outside the lambda to carry the removed value out of the update; it stays empty if the
  // key was not set, which selects the second message.
  std::optional<std::string> old;
  core::update_config_at(path, [&](core::Config& cfg) { old = core::config_unset_value(cfg, a.key); });
  if (old) ctx.err().print("✓ 已清除 {}\n", a.key);
  else ctx.err().print("{} 本就未设置，无需清除\n", a.key);
}

}  // namespace

Command unset_command() {
  return Cmd<UnsetArgs>("unset", run)
      .about_("清除配置项的值，重置为 default")
      .arg(&UnsetArgs::key, pos("key", "KEY", kNestedKeyHelp).required_());
}

}  // namespace quarn::cli::config
