// quarnctl pr checks
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ChecksArgs {
  std::string number;
};

}  // namespace

Command checks_command() {
  return Cmd<ChecksArgs>("checks")
      .about_("列出 PR 的 CI 状态检查")
      .after_help_(
          sections({{"顶层", {"sha", "state", "statuses"}},
                    {"statuses[]", {"context", "created_at", "description", "state", "target_url", "updated_at"}}}))
      .arg(&ChecksArgs::number, number_pos());
}

}  // namespace quarn::cli::pull
