// quarnctl build crontab-sync
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct CrontabSyncArgs {
  std::string branch;
};

}  // namespace

Command crontab_sync_command() {
  return Cmd<CrontabSyncArgs>("crontab-sync")
      .about_("同步定时任务")
      .after_help_(fields({"code", "message"}))
      .arg(&CrontabSyncArgs::branch, pos("branch", "BRANCH", "分支名（默认 main）").default_("main"));
}

}  // namespace quarn::cli::build
