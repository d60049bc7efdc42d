// quarnctl config get
#include <string>

#include "cli/commands/config/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "json/value.h"
#include "util/error.h"

namespace quarn::cli::config {
namespace {

using namespace defs;

struct GetArgs {
  std::string key;
};

void run(Context& ctx, const GetArgs& a) {
  // Checked before the lookup, so a misspelt key is an error while a known key without a value is
  // a normal result.
  if (!core::config_is_known_key(a.key)) throw Error(core::config_unknown_key_message(a.key));
  auto v = core::config_get_value(ctx.config(), a.key);
  if (ctx.json()) {
    json::Object obj;
    obj["key"] = json::Value(a.key);
    // null tells an unset key from one set to an empty string; the plain output below prints an
    // empty line for both.
    obj["value"] = v ? json::Value(*v) : json::Value(nullptr);
    core::print_json(ctx, json::Value(std::move(obj)));
    return;
  }
  ctx.out().print(v.value_or("") + "\n");
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("获取配置项的值")
      .arg(&GetArgs::key, pos("key", "KEY", kNestedKeyHelp).required_());
}

}  // namespace quarn::cli::config
