// quarnctl build delete-log
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Deletes the logs of one build after a confirmation and turns the answer's code into the exit
// status. When confirm returns false, run leaves before asking for a client, so no request goes
// out.
struct DeleteLogArgs {
  std::string sn;
  bool yes = false;
};

void run(Context& ctx, const DeleteLogArgs& a) {
  if (!confirm(ctx, fmt::format("确认删除构建 {} 的日志？", a.sn), a.yes)) return;
  const auto& client = ctx.client();
  auto res = api::delete_build_logs(client, client.repo, a.sn);
  // Success needs a code that is both present and zero; an answer without a code takes the failure
  // path below.
  if (res.code && *res.code == 0) {
    ctx.err().print("✓ 构建日志已删除\n");
    return;
  }
  // The platform kept the logs: say so and fail, never a quiet 0.
  ctx.err().print("✗ {}\n", res.message.value_or(""));
  throw ExitStatus{1};
}

}  // namespace

Command delete_log_command() {
  return Cmd<DeleteLogArgs>("delete-log", run)
      .section_("ops", 3)
      .about_("删除构建日志")
      .arg(&DeleteLogArgs::sn, sn_pos())
      .arg(&DeleteLogArgs::yes, yes_flag());
}

}  // namespace quarn::cli::build
