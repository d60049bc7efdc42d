// quarnctl build ai-requests
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/ai_common.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiRequestsArgs {
  std::string sn;
  std::string pipeline_id;
  // Counted from zero; the same default is declared again in ai_requests_command.
  std::int64_t page = 0;
};

// Joins outcome and status code, both optional: success true with 200 gives "OK/200", a missing
// flag with 500 gives "-/500", and false without a code gives "FAIL".
std::string status_cell(const api::BuildAiRequestEntry& e) {
  std::string word = !e.success ? "-" : *e.success ? "OK" : "FAIL";
  if (e.status_code) return fmt::format("{}/{}", word, *e.status_code);
  return word;
}

// Shows one page per call and doesn't fetch the next one. The page number goes to the API as
// typed, negative values included, since the option's range is the full signed 64-bit span.
void run(Context& ctx, const AiRequestsArgs& a) {
  const auto& client = ctx.client();
  auto res = ai_request([&] { return api::list_build_ai_requests(client, client.repo, a.sn, a.pipeline_id, a.page); });
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  // Missing content and an empty list look the same to the user: a note with the page number, not
  // a table with headings alone.
  if (!res.content || res.content->empty()) {
    ctx.err().print("第 {} 页没有 AI 请求记录\n", a.page);
    return;
  }
  // Seven columns, matched by position with the cells built below.
  tui::Table table({tui::table_column("STATUS", 10), tui::table_column_flex("MODEL", 12),
                    tui::table_column("TOKENS", 10), tui::table_column("CREDIT (mC)", 11),
                    tui::table_column("DURATION (MS)", 13), tui::table_column("DETAIL", 6),
                    tui::table_column_flex("REQUEST ID", 18)});
  // has_detail has three outcomes, "-" when absent, "yes" and "no", so an unknown state isn't
  // shown as a denial.
  for (const auto& e : *res.content)
    tui::table_add_row(
        table, {status_cell(e), e.model.value_or("-"), core::format_optional_number(e.total_tokens),
                core::format_optional_number(e.milli_credit), core::format_optional_number(e.response_end_duration_ms),
                !e.has_detail   ? "-"
                : *e.has_detail ? "yes"
                                : "no",
                e.request_id.value_or("-")});
  print_table(ctx, table);
}

}  // namespace

// allow_negative_numbers_ lets a value such as -1 be read as the page rather than as a flag.
Command ai_requests_command() {
  return Cmd<AiRequestsArgs>("ai-requests", run)
      .section_("ai", 2)
      .about_("分页查看流水线 AI 请求")
      .after_help_(
          sections({{"顶层", {"code", "content"}},
                    {"content[]",
                     {"completion_tokens", "discount", "failure_reason", "has_detail", "milli_credit", "model",
                      "original_milli_credit", "prompt_cache_write_tokens", "prompt_cached_tokens", "prompt_tokens",
                      "request_id", "request_path", "response_end_duration_ms", "response_start_duration_ms",
                      "status_code", "success", "thinking_tokens", "timestamp", "total_tokens"}}}))
      .arg(&AiRequestsArgs::sn, sn_pos())
      .arg(&AiRequestsArgs::pipeline_id, pipeline_pos())
      .arg(&AiRequestsArgs::page, opt("page", "N", "页码，从 0 开始")
                                      .range(ValueType::I64, INT64_MIN, INT64_MAX)
                                      .allow_negative_numbers_()
                                      .default_(default_text(DefaultConst::I64_0)));
}

}  // namespace quarn::cli::build
