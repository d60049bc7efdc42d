// quarnctl build ai-request
#include <optional>
#include <string>

#include "api/ops/build.h"
#include "cli/commands/build/ai_common.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct AiRequestArgs {
  std::string sn;
  std::string pipeline_id;
  std::string request_id;
};

// One line: each CR and LF becomes a backslash and "r" or "n"; "-" when absent.
std::string escape_line_breaks(const std::optional<std::string>& text) {
  // Only a missing value becomes "-"; a present but empty string stays an empty cell.
  if (!text) return "-";
  std::string out;
  // A lower bound: each replaced break adds one character, so "a", CR, LF, "b" grows from 4 to 6.
  out.reserve(text->size());
  for (char c : *text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// JSON mode returns before the content check, so a response without content is still printed, and
// its texts don't pass through escape_line_breaks.
void run(Context& ctx, const AiRequestArgs& a) {
  const auto& client = ctx.client();
  auto res = ai_request(
      [&] { return api::get_build_ai_request_detail(client, client.repo, a.sn, a.pipeline_id, a.request_id); });
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  // Missing content is treated as nothing found: a note and a normal return, unlike the 404 that
  // ai_request turns into an Error.
  if (!res.content) {
    ctx.err().print("没有找到 AI 请求详情\n");
    return;
  }
  const auto& c = *res.content;
  // One field per row, since headers and bodies can be long; the flexible VALUE column takes them.
  tui::Table table({tui::table_column("FIELD", 18), tui::table_column_flex("VALUE", 40)});
  tui::table_add_row(table, {"request_id", escape_line_breaks(c.request_id)});
  tui::table_add_row(table, {"request_headers", escape_line_breaks(c.request_headers)});
  tui::table_add_row(table, {"request_body", escape_line_breaks(c.request_body)});
  tui::table_add_row(table, {"response_headers", escape_line_breaks(c.response_headers)});
  tui::table_add_row(table, {"response_body", escape_line_breaks(c.response_body)});
  print_table(ctx, table);
}

}  // namespace

// All three positionals are required, and they are typed in the order added here: sn, pipeline_id,
// request_id.
Command ai_request_command() {
  return Cmd<AiRequestArgs>("ai-request", run)
      .section_("ai", 3)
      .about_("查看单条流水线 AI 请求详情")
      .after_help_(sections(
          {{"顶层", {"code", "content"}},
           {"content", {"request_body", "request_headers", "request_id", "response_body", "response_headers"}}}))
      .arg(&AiRequestArgs::sn, sn_pos())
      .arg(&AiRequestArgs::pipeline_id, pipeline_pos())
      .arg(&AiRequestArgs::request_id, pos("request_id", "REQUEST_ID", "AI 请求 ID").required_());
}

}  // namespace quarn::cli::build
