// quarnctl knowledge query
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/knowledge.h"
#include "cli/commands/knowledge/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::knowledge {
namespace {

using namespace defs;

struct QueryArgs {
  std::string query;
  // The text as given, already checked by parse_score; records hold no
  // floating-point members.
  std::optional<std::string> score_threshold;
  std::optional<std::int32_t> top_k;
};

// A metadata entry when it is text; "-" otherwise.
std::string meta_text(const api::QueryKnowledgeBaseRes& hit, const std::string& key) {
  // Three cases give "-": no metadata at all, no entry under the key, and an entry that is not a
  // string. The caller can therefore print the result without further checks.
  if (!hit.metadata) return "-";
  auto it = hit.metadata->find(key);
  if (it == hit.metadata->end() || !it->second.is_string()) return "-";
  return it->second.as_string();
}

// Optional settings are copied into the request only when given, so an omitted threshold or limit
// stays unset in the body and is not sent as a made-up zero.
void run(Context& ctx, const QueryArgs& a) {
  const auto& client = ctx.client();
  api::QueryKnowledgeBaseReq body;
  body.query = a.query;
  if (a.score_threshold) body.score_threshold = parse_score(*a.score_threshold);  // checked by the parser
  if (a.top_k) body.top_k = *a.top_k;
  auto hits = api::query_knowledge_base(client, client.repo, body);
  if (ctx.json()) {
    core::print_json(ctx, hits);
    return;
  }
  std::string text;
  for (const auto& h : hits)
    text += fmt::format("{};{:.4f};{}\n", meta_text(h, "url"), h.score.value_or(0.0), meta_text(h, "type"));
  ctx.out().print(text);
}

}  // namespace

Command query_command() {
  return Cmd<QueryArgs>("query", run)
      .about_("查询知识库（语义搜索）")
      .after_help_(fields({"chunk", "metadata", "score"}))
      .arg(&QueryArgs::query, opt("query", "QUERY", "查询文本").short_('q').required_())
      .arg(&QueryArgs::score_threshold, opt("score-threshold", "SCORE_THRESHOLD", "分数阈值")
                                            .allow_negative_numbers_()
                                            .check_([](const std::string& v) -> std::optional<std::string> {
                                              // In this callback an empty result means the text is
                                              // accepted, and a string is the error message. The
                                              // check matters to run, which assigns parse_score's
                                              // result without testing it: unchecked bad text
                                              // would give an empty optional there instead of an
                                              // error.
                                              if (parse_score(v)) return std::nullopt;
                                              return "invalid float literal";
                                            }))
      .arg(&QueryArgs::top_k, opt("top-k", "TOP_K", "返回结果数量上限")
                                  .range(ValueType::I32, INT32_MIN, INT32_MAX)
                                  .allow_negative_numbers_());
}

}  // namespace quarn::cli::knowledge
