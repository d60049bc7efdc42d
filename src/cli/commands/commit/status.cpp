// quarnctl commit status
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct BffApiCommitStatus;
}  // namespace quarn::api

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct StatusArgs {
  std::string commitish;
};

}  // namespace

Command status_command() {
  return Cmd<StatusArgs>("status")
      .about_("显示 commit 的检查状态")
      .after_help_(fields_of<api::BffApiCommitStatus>())
      .arg(&StatusArgs::commitish, pos("commitish", "REF", "Commit SHA / 分支 / tag（必填）").required_());
}

}  // namespace quarn::cli::commit
