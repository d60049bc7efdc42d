// quarnctl commit show
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct Commit;
}  // namespace quarn::api

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct ShowArgs {
  std::string ref_;
};

}  // namespace

Command show_command() {
  return Cmd<ShowArgs>("show")
      .about_("查看单个 commit 详情")
      .after_help_(fields_of<api::Commit>())
      .arg(&ShowArgs::ref_, pos("ref_", "REF", "Commit SHA / 分支名 / tag 名（必填）").required_());
}

}  // namespace quarn::cli::commit
