// quarnctl build crontab-sync
#include <string>

#include "api/ops/build.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

struct CrontabSyncArgs {
  // The same default is declared for the positional below.
  std::string branch = "main";
};

void run(Context& ctx, const CrontabSyncArgs& a) {
  const auto& client = ctx.client();
  // The request body is an empty JSON object; the branch is passed separately.
  auto res = api::sync_build_crontab(client, client.repo, a.branch, json::Value(json::Object{}));
  // A response without a code counts as failure, just like a nonzero one.
  const bool ok = res.code && *res.code == 0;
  // Each mode reports first, so the JSON or message is printed before the exit status is thrown.
  if (ctx.json()) {
    core::print_json(ctx, res);
  } else if (ok) {
    ctx.err().print("✓ 分支 {} 的定时任务已同步\n", a.branch);
  } else {
    ctx.err().print("✗ {}\n", res.message.value_or(""));
  }
  // An unsynchronised schedule is a failed command, in JSON mode too.
  if (!ok) throw ExitStatus{1};
}

}  // namespace

Command crontab_sync_command() {
  return Cmd<CrontabSyncArgs>("crontab-sync", run)
      .section_("ops", 4)
      .about_("同步定时任务")
      .after_help_(fields({"code", "message"}))
      .arg(&CrontabSyncArgs::branch, pos("branch", "BRANCH", "分支名（默认 main）").default_("main"));
}

}  // namespace quarn::cli::build
