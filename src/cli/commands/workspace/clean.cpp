// quarnctl workspace clean
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/workspace.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/batch.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/failure_text.h"
#include "cli/kit/kit.h"

namespace quarn::cli::workspace {
namespace {

// Deletes one closed workspace and prints its line. The platform takes the
// record's build number as `pipelineId`; its `pipeline_id` is not what it wants.
bool clean_one(const Context& ctx, const api::ApiClient& client, const api::WorkspaceInfo& w) {
  const std::string slug = w.slug.value_or("");
  const std::string id = w.sn.value_or("");
  std::string why;
  if (id.empty()) {
    // Nothing names the workspace: a request would delete by an empty id.
    why = "缺少流水线构建号，未发送删除请求";
  } else {
    try {
      api::DeleteWorkspaceBody body;
      body.pipelineId = id;
      auto res = api::delete_workspace(client, body);
      if (res.code && *res.code != 0) why = res.message.value_or(fmt::format("code {}", *res.code));
    } catch (const std::exception& e) {
      why = failure_text(e);
    }
  }
  if (why.empty()) {
    ctx.err().print(fmt::format("✓ 已清理工作区 slug={} pipelineId={}\n", slug, id));
    return true;
  }
  ctx.err().print(fmt::format("✗ 清理失败 slug={} pipelineId={} err={}\n", slug, id, why));
  return false;
}

void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  auto closed = collect_workspaces(client, std::string("closed"), std::nullopt, std::nullopt);
  if (closed.empty()) {
    ctx.err().print("没有已关闭的云端工作区需要清理\n");
    return;
  }
  ctx.err().print("共找到 {} 个已关闭的工作区\n\n", closed.size());
  std::size_t failed =
      run_concurrent(std::move(closed), kBatchBound, [&](api::WorkspaceInfo w) { return clean_one(ctx, client, w); });
  fail_if_any(failed, "工作区");
}

}  // namespace

Command clean_command() { return Cmd<NoArgs>("clean", run).about_("批量清理已关闭的工作区（默认清理 status=closed）"); }

}  // namespace quarn::cli::workspace
