// quarnctl workspace delete
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/workspace.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

// Both options are optional to the parser, so that run can answer each wrong combination with its
// own message.
struct DeleteArgs {
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};

void run(Context& ctx, const DeleteArgs& a) {
  // A given sn without a pipeline id gets its own refusal, since only the pipeline id can be sent
  // here.
  if (!a.pipeline_id) {
    if (a.sn) throw Error("当前仅支持通过 --pipeline-id 删除工作区");
    throw Error("请指定 --pipeline-id 或 --sn");
  }
  // An empty id names no workspace: never send it.
  if (a.pipeline_id->empty()) throw Error("流水线 ID 不能为空");
  api::DeleteWorkspaceBody body;
  body.pipelineId = *a.pipeline_id;
  auto res = api::delete_workspace(ctx.client(), body);
  // A reply without a code counts as success, as does code 0. The message falls back to the code's
  // number.
  if (res.code && *res.code != 0) {
    ctx.err().print("✗ 工作区删除失败: {}\n", res.message.value_or(fmt::format("code {}", *res.code)));
    // The reason is already printed, so only the exit status is left to carry out.
    throw ExitStatus{1};
  }
  ctx.err().print("✓ 工作区已删除\n");
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除工作区")
      .arg(&DeleteArgs::pipeline_id, opt("pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
      .arg(&DeleteArgs::sn, opt("sn", "SN", "流水线构建号"));
}

}  // namespace quarn::cli::workspace
