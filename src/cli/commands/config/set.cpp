// quarnctl config set
#include <string>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "util/error.h"

namespace quarn::cli::config {
namespace {

using namespace defs;

struct SetArgs {
  std::string key;
  std::string value;
};

void run(Context& ctx, const SetArgs& a) {
  // A refused key or value changes nothing, not even the folder or the lock
  // file: try it on an empty record first. A broken file is still the first
  // error reported, as when the change runs on the file itself.
  try {
    core::Config probe;
    core::config_set_value(probe, a.key, a.value);
  } catch (const Error&) {
    (void)core::config_load();
    throw;
  }
  // The file itself, not the context's copy: a broken file fails here rather
  // than being replaced by the defaults and overwritten.
  core::update_config([&](core::Config& cfg) { core::config_set_value(cfg, a.key, a.value); });
  ctx.err().print("✓ {} = {}\n", a.key, a.value);
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("设置配置项的值")
      .arg(&SetArgs::key, pos("key", "KEY", "配置项名称").required_())
      .arg(&SetArgs::value, pos("value", "VALUE", "配置项值").required_());
}

}  // namespace quarn::cli::config
