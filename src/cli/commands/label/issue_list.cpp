// quarnctl label issue-list
#include <cstdint>

#include "cli/commands/def_helpers.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct IssueListArgs {
  std::int64_t number = 0;
};

}  // namespace

Command issue_list_command() {
  return Cmd<IssueListArgs>("issue-list")
      .about_("列出某个 Issue 的标签")
      .after_help_(fields_of<api::Label>())
      .arg(&IssueListArgs::number, number_pos("Issue 编号"));
}

}  // namespace quarn::cli::label
