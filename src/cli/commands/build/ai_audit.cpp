// quarnctl build ai-audit
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/ai_common.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiAuditArgs {
  std::string sn;
  std::string pipeline_id;
};

// One row per present counter, in the fixed order, with its unit.
void append_ai_usage_rows(std::vector<std::vector<std::string>>& rows, const std::string& section,
                          const api::BuildAiUsageMetric& m) {
  // The middle element is a reference into m, which outlives this local table. A counter that is
  // present with value 0 still gets a row; only an absent one is left out.
  const std::tuple<const char*, const std::optional<std::int64_t>&, const char*> counters[] = {
      {"request_count", m.request_count, "requests"},
      {"prompt_tokens", m.prompt_tokens, "tokens"},
      {"prompt_cached_tokens", m.prompt_cached_tokens, "tokens"},
      {"prompt_cache_write_tokens", m.prompt_cache_write_tokens, "tokens"},
      {"completion_tokens", m.completion_tokens, "tokens"},
      {"thinking_tokens", m.thinking_tokens, "tokens"},
      {"total_tokens", m.total_tokens, "tokens"},
      {"milli_credit", m.milli_credit, "milli-credits"},
  };
  for (const auto& [name, value, unit] : counters)
    if (value) rows.push_back({section, name, std::to_string(*value), unit});
}

// Fetches the summary through ai_request, which turns a 404 into its own error, then prints either
// the whole response as JSON or a flat table with the total first and one section per model.
void run(Context& ctx, const AiAuditArgs& a) {
  const auto& client = ctx.client();
  auto res = ai_request([&] { return api::get_build_ai_audit(client, client.repo, a.sn, a.pipeline_id); });
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  // Both levels are optional, so content is tested before total is read; a missing total doesn't
  // hide the models.
  if (res.content && res.content->total) append_ai_usage_rows(rows, "total", *res.content->total);
  if (res.content && res.content->models) {
    // std::map keeps its names in ascending byte order.
    for (const auto& [model, metric] : *res.content->models)
      append_ai_usage_rows(rows, fmt::format("models/{}", model), metric);
  }
  // Reached when total and models are missing or hold no counters. The command prints a note and
  // still returns normally.
  if (rows.empty()) {
    ctx.err().print("没有 AI 用量记录\n");
    return;
  }
  // Four columns in the order append_ai_usage_rows fills its cells; a change to one needs the
  // other.
  tui::Table table({tui::table_column_flex("SECTION", 20), tui::table_column("METRIC", 26),
                    tui::table_column("VALUE", 14), tui::table_column("UNIT", 14)});
  for (auto& r : rows) tui::table_add_row(table, std::move(r));
  print_table(ctx, table);
}

}  // namespace

// Ties each positional to a member of AiAuditArgs, so run receives filled fields. The help
// sections name the response fields by hand and must be kept in step with them.
Command ai_audit_command() {
  return Cmd<AiAuditArgs>("ai-audit", run)
      .section_("ai", 1)
      .about_("查看流水线 AI 用量汇总")
      .after_help_(sections({{"顶层", {"code", "content", "request_log_page_size", "request_log_pages"}},
                             {"content", {"models", "total"}},
                             {"指标",
                              {"completion_tokens", "milli_credit", "prompt_cache_write_tokens", "prompt_cached_tokens",
                               "prompt_tokens", "request_count", "thinking_tokens", "total_tokens"}}}))
      .arg(&AiAuditArgs::sn, sn_pos())
      .arg(&AiAuditArgs::pipeline_id, pipeline_pos());
}

}  // namespace quarn::cli::build
