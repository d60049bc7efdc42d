// quarnctl repo code-issue list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::code_issue {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> rule;
  std::optional<std::string> risk_level;
  std::int64_t limit = 50;
  std::int64_t page = 1;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出扫描问题")
      .alias("ls")
      .after_help_(
          sections({{"顶层", {"list"}},
                    {"list[]",
                     {"author_email", "author_name", "created_at", "display_name", "file_path", "id", "line_no",
                      "occur_version", "repo_id", "revision", "risk_level", "rule", "rule_title", "tool"}}}))
      .arg(&ListArgs::rule,
           opt("rule", "rule", "RULE", "问题规则过滤（如 `critical-risk` / `LIC_CRITICAL` / `VUL_CRITICAL`）")
               .short_('r'))
      .arg(&ListArgs::risk_level,
           opt("risk_level", "risk-level", "LEVEL", "严重程度过滤（info / warning / error / fatal / all）").short_('l'))
      .arg(&ListArgs::limit,
           i64_opt("limit", "limit", "LIMIT", "每页数量（默认 50）", DefaultConst::I64_50).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::code_issue
