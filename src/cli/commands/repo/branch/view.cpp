// quarnctl repo branch view
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct BranchDetail;
}  // namespace quarn::api

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

struct ViewArgs {
  std::string branch;
};

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view")
      .about_("查看分支详情（含最新 commit）")
      .after_help_(fields_of<api::BranchDetail>())
      .arg(&ViewArgs::branch, branch_pos());
}

}  // namespace quarn::cli::repo::branch
