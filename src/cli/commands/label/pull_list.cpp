// quarnctl label pull-list
#include <cstdint>

#include <fmt/format.h>

#include "api/ops/pulls.h"
#include "api/ops/repo_labels.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct PullListArgs {
  std::int64_t number = 0;
};

void run(Context& ctx, const PullListArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const auto labels = api::list_pull_labels(c, repo, a.number, api::PageQuery{.page = 1, .page_size = api::kPageSize});
  if (ctx.json()) {
    core::print_json(ctx, labels);
    return;
  }
  if (labels.empty()) {
    ctx.err().print(fmt::format("Pull #{} 没有标签\n", a.number));
    return;
  }
  std::string out;
  for (const auto& l : labels) out += l.name.value_or("") + "\n";
  ctx.out().print(out);
}

}  // namespace

Command pull_list_command() {
  return Cmd<PullListArgs>("pull-list", run)
      .about_("列出某个 PR 的标签")
      .alias("pr-list")
      .after_help_(fields_of<api::Label>())
      .arg(&PullListArgs::number, number_pos("Pull 编号"));
}

}  // namespace quarn::cli::label
