// quarnctl workspace stop
#include <optional>
#include <string>

#include "api/ops/workspace.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct StopArgs {
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};

// Turns an empty value into an absent one, so the test in run sees one kind of "not given" and an
// empty string never reaches the request.
std::optional<std::string> given(const std::optional<std::string>& v) {
  if (v && !v->empty()) return v;
  return std::nullopt;
}

void run(Context& ctx, const StopArgs& a) {
  // An empty value names no workspace: never send it.
  api::StopWorkspaceBody body;
  body.pipelineId = given(a.pipeline_id);
  body.sn = given(a.sn);
  // Both ids may be sent together; only the lack of both is refused.
  if (!body.pipelineId && !body.sn) throw Error("请指定 --pipeline-id 或 --sn");
  auto reply = api::stop_workspace(ctx.client(), body);
  // Either sign is enough: success=false with code 0 is still a refusal. A reply that has neither
  // field counts as accepted.
  const bool refused = (reply.success && !*reply.success) || (reply.code && *reply.code != 0);
  if (ctx.json()) {
    // Copies just the three fields the help text lists; success and code stay out of the JSON.
    api::WorkspaceStopResult res;
    res.buildLogUrl = reply.buildLogUrl;
    res.message = reply.message;
    res.sn = reply.sn;
    core::print_json(ctx, res);
  } else if (refused) {
    ctx.err().print("✗ 工作区停止失败: {}\n", reply.message.value_or("未知错误"));
  } else {
    ctx.err().print("✓ 工作区已停止\n");
    if (reply.message && !reply.message->empty()) ctx.out().print("{}\n", *reply.message);
  }
  // Thrown after the output, so a refused stop still prints its JSON or its reason before exiting
  // with 1.
  if (refused) throw ExitStatus{1};
}

}  // namespace

Command stop_command() {
  return Cmd<StopArgs>("stop", run)
      .about_("停止工作区")
      .after_help_(fields({"buildLogUrl", "message", "sn"}))
      .arg(&StopArgs::pipeline_id, opt("pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
      .arg(&StopArgs::sn, opt("sn", "SN", "流水线构建号"));
}

}  // namespace quarn::cli::workspace
