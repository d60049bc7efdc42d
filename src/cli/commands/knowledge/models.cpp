// quarnctl knowledge models
#include <string>

#include <fmt/format.h>

#include "api/ops/knowledge.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::knowledge {
namespace {

void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  auto models = api::list_embedding_models(client, client.repo);
  if (ctx.json()) {
    core::print_json(ctx, models);
    return;
  }
  std::string text;
  // One model per line on a terminal, whatever its name holds.
  for (const auto& m : models) text += ctx.out().shown_line(m.name.value_or("")) + "\n";
  ctx.out().print(text);
}

}  // namespace

Command models_command() {
  return Cmd<NoArgs>("models", run)
      .about_("列出支持的 Embedding 模型")
      .after_help_(defs::fields({"dimension", "name"}));
}

}  // namespace quarn::cli::knowledge
