// quarnctl knowledge query
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/knowledge/common.h"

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

}  // namespace

Command query_command() {
  return Cmd<QueryArgs>("query")
      .about_("查询知识库（语义搜索）")
      .after_help_(fields({"chunk", "metadata", "score"}))
      .arg(&QueryArgs::query, opt("query", "query", "QUERY", "查询文本").short_('q').required_())
      .arg(&QueryArgs::score_threshold, opt("score_threshold", "score-threshold", "SCORE_THRESHOLD", "分数阈值")
                                            .allow_negative_numbers_()
                                            .check_([](const std::string& v) -> std::optional<std::string> {
                                              if (parse_score(v)) return std::nullopt;
                                              return "invalid float literal";
                                            }))
      .arg(&QueryArgs::top_k, opt("top_k", "top-k", "TOP_K", "返回结果数量上限")
                                  .range(ValueType::I32, INT32_MIN, INT32_MAX)
                                  .allow_negative_numbers_());
}

}  // namespace quarn::cli::knowledge
