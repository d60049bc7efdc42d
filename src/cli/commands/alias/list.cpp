// quarnctl alias list
#include <string>

#include <fmt/format.h>

#include "cli/commands/alias/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::alias {
namespace {

// The JSON branch comes before the checks for an empty table, so a script gets an object, possibly
// `{}`, instead of a notice.
void run(Context& ctx, const NoArgs&) {
  const core::Config& cfg = ctx.config();
  if (ctx.json()) {
    json::Object obj;
    for (auto& [k, v] : cfg.aliases) obj[k] = json::Value(v);
    core::print_json(ctx, json::Value(std::move(obj)));
    return;
  }
  if (!has_table(cfg)) {
    ctx.err().print("当前未配置任何 alias。运行 `quarnctl alias set <NAME> <EXPANSION>` 创建。\n");
    return;
  }
  if (cfg.aliases.empty()) {
    ctx.err().print("当前未配置任何 alias。\n");
    return;
  }
  std::string text;
  for (auto& [k, v] : cfg.aliases) text += fmt::format("{} = {}\n", k, v);
  // Only the alias lines go to the output stream; the total and the notices go to the error
  // stream, which keeps piped output to plain entries.
  ctx.out().print(text);
  ctx.err().print("共 {} 个 alias\n", cfg.aliases.size());
}

}  // namespace

Command list_command() { return Cmd<NoArgs>("list", run).about_("列出全部 alias（alias：ls）").alias("ls"); }

}  // namespace quarn::cli::alias
