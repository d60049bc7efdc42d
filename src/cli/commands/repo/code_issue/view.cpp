// quarnctl repo code-issue view
#include <cstdint>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::code_issue {
namespace {

using namespace defs;

struct ViewArgs {
  std::int64_t id = 0;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看扫描问题详情")
      .after_help_(
          fields({"author_email", "author_name", "created_at", "description", "display_name",  "extra_msg", "file_path",
                  "id",           "ignored_at",  "introduce",  "line_no",     "occur_version", "reopen_at", "repo_id",
                  "revision",     "risk_level",  "rule",       "rule_title",  "state",         "tool"}))
      .arg(&ViewArgs::id, pos("id", "ID", "问题 record ID（数字）")
                              .required_()
                              .range(ValueType::I64, INT64_MIN, INT64_MAX)
                              .allow_negative_numbers_());
}

}  // namespace quarn::cli::repo::code_issue
