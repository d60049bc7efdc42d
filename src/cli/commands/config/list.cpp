// quarnctl config list
#include <string>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "json/value.h"

namespace quarn::cli::config {
namespace {

// Both output forms walk CONFIG_KEYS, so a key added there appears in each without a change here.
void run(Context& ctx, const NoArgs&) {
  const core::Config& cfg = ctx.config();
  if (ctx.json()) {
    json::Object obj;
    for (auto k : core::CONFIG_KEYS) {
      std::string key(k);
      json::Object entry;
      // An unset key still gets an entry. Its source says "default", so a reader can tell a
      // default from the same value written in the configuration.
      if (auto v = core::config_get_value(cfg, key)) {
        entry["source"] = json::Value("config");
        entry["value"] = json::Value(*v);
      } else {
        entry["source"] = json::Value("default");
        // A key that has no default is listed with an empty string.
        entry["value"] = json::Value(core::config_key_default(key).value_or(""));
      }
      obj[key] = json::Value(std::move(entry));
    }
    core::print_json(ctx, json::Value(std::move(obj)));
    return;
  }
  std::string text;
  for (auto k : core::CONFIG_KEYS) {
    std::string key(k);
    // Only the "(default)" suffix separates the two cases in the text form.
    if (auto v = core::config_get_value(cfg, key)) text += fmt::format("{} = {}\n", key, *v);
    else text += fmt::format("{} = {} (default)\n", key, core::config_key_default(key).value_or(""));
  }
  ctx.out().print(text);
}

}  // namespace

Command list_command() { return Cmd<NoArgs>("list", run).about_("列出所有配置项").alias("ls"); }

}  // namespace quarn::cli::config
