/*
 * Builds the knowledge command with its four subcommands and implements the score parser they
 * depend on. The parser serves twice: the score option's check runs it on the raw text, and
 * extract_args in args.h runs it again to get the number. Using one function for both keeps the
 * accepted notation the same at each step.
 */
#include <cctype>
#include <cstdlib>

#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/knowledge/args.h"

namespace quarn::cli {

using namespace defs;

std::optional<double> knowledge::parse_score(const std::string& text) {
  // Decimal and exponent notation only: no leading blanks, no hex floats.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // strtod would read hexadecimal text such as "0x10" as 16, so an x anywhere in the text is
  // refused beforehand.
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so the whole text must have been consumed:
  // "1e-3" gives 0.001, while "0.5abc" stops after "0.5" and is refused.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

// The first argument of each opt call is the id that extract_args passes to take, and the second
// is the spelling after the dashes. "score_threshold" and "score-threshold" therefore differ, and
// renaming an id means changing args.h as well.
Command define_knowledge() {
  return top_level_command("knowledge")
      .sub(Command("view")
               .about_("查看知识库信息（模型 / include / exclude / commit）")
               .after_help_(fields({"embedding_model", "exclude", "id", "include", "issue_last_sync_time",
                                    "issue_sync_enabled", "last_commit_sha", "metadata", "statistics"})))
      .sub(Command("query")
               .about_("查询知识库（语义搜索）")
               .after_help_(fields({"chunk", "metadata", "score"}))
               .arg(opt("query", "query", "QUERY", "查询文本").short_('q').required_())
               .arg(opt("score_threshold", "score-threshold", "SCORE_THRESHOLD", "分数阈值")
                        .allow_negative_numbers_()
                        .check_([](const std::string& v) -> std::optional<std::string> {
                          if (knowledge::parse_score(v)) return std::nullopt;
                          return "invalid float literal";
                        }))
               .arg(opt("top_k", "top-k", "TOP_K", "返回结果数量上限")
                        .range(ValueType::I32, INT32_MIN, INT32_MAX)
                        .allow_negative_numbers_()))
      .sub(Command("models").about_("列出支持的 Embedding 模型").after_help_(fields({"dimension", "name"})))
      .sub(Command("delete").about_("删除知识库（不可撤销）").arg(yes_flag()))
      .as_group();
}

}  // namespace quarn::cli
