// quarnctl build rerun
#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/pause.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Starts a new build with the branch and commit of an earlier one, then watches briefly for an
// immediate failure. run looks the old build up by SN, echoes what it took from it, sends the
// start request and hands the new SN to verify_rerun_build. Progress and errors go to the error
// stream, and a refused start or an immediate failure ends in an exception.
struct RerunArgs {
  std::string sn;
  // Has to agree with the default_ of the event option in rerun_command.
  std::string event = "api_trigger";
  bool sync = false;
};

// Treats an absent field and an empty one alike, so neither prints a label with nothing after it.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

// Looks a build up through the list call, filtered by SN with a page size of one, because the list
// entry carries the branch, commit, event and pipelines used here. An empty answer gives nullopt;
// request errors pass to the caller.
std::optional<api::LogInfo> find_build(const api::ApiClient& client, const std::string& sn) {
  api::ListBuildLogsQuery q;
  q.page_size = 1;
  q.sn = sn;
  auto res = api::list_build_logs(client, client.repo, q);
  if (!res.data || res.data->empty()) return std::nullopt;
  return res.data->front();
}

// The new build when it failed at once for want of a pipeline for the event:
// status error with no pipelines, or only pipelines whose ids end in "-error".
std::optional<api::LogInfo> verify_rerun_build(const api::ApiClient& client, const std::string& sn) {
  // Makes at most five look-ups with a pause before each one but the first. Running out of
  // attempts gives nullopt, which means only that no immediate failure was seen, not that the
  // build succeeded.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) util::pause_for(util::Wait::RerunCheck, std::chrono::seconds(1));
    std::optional<api::LogInfo> b;
    try {
      b = find_build(client, sn);
    } catch (const std::exception&) {
      // The new build has already been started by now, so a failed look-up costs one attempt and
      // must not make the rerun itself look failed.
      continue;
    }
    // A build that is not listed yet, or has no final state yet, is asked for again.
    if (!b || !b->status || !is_final_build_state(*b->status)) continue;
    if (!status_is(*b->status, "error")) return std::nullopt;
    if (!b->pipelines || b->pipelines->empty()) return b;
    // One pipeline with an ordinary id, or with none, is enough to treat the failure as a normal
    // one. For example, ids "a-error" and "b" give nullopt, while "a-error" alone returns the
    // build.
    for (const auto& p : *b->pipelines)
      if (!p.id || !p.id->ends_with("-error")) return std::nullopt;
    return b;
  }
  return std::nullopt;
}

void run(Context& ctx, const RerunArgs& a) {
  const auto& client = ctx.client();
  std::optional<api::LogInfo> old;
  try {
    old = find_build(client, a.sn);
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("查询历史构建 {} 失败", a.sn), e);
  }
  if (!old) throw Error(fmt::format("未找到构建 {}，请确认 SN 正确", a.sn));
  // These are references into old, which must stay alive and unchanged until the end of run.
  const auto& branch = old->sourceRef;
  const auto& sha = old->sha;
  const auto& old_event = old->event;
  auto& err = ctx.err();
  if (!ctx.json()) {
    err.print("从构建 {} 提取参数:\n", a.sn);
    // The old build's fields are one line each on a terminal.
    if (present(branch)) err.print("  分支:   {}\n", err.shown_line(*branch));
    if (present(sha)) err.print("  Commit: {}\n", err.shown_line(*sha));
    // Two event lines appear only when the event changes: an old "push" rerun as "api_trigger"
    // shows both, while an equal or missing old event shows just the new one.
    if (present(old_event) && *old_event != a.event) {
      err.print("  原事件: {}\n", err.shown_line(*old_event));
      err.print("  新事件: {} (QUARN API 仅接受 api_trigger∗)\n", a.event);
    } else {
      err.print("  事件:   {}\n", a.event);
    }
    err.print("\n");
  }
  api::StartBuildBody body;
  body.branch = branch;
  body.event = a.event;
  body.sha = sha;
  if (a.sync) body.sync = "true";
  api::BuildResult res;
  try {
    res = api::start_build(client, client.repo, body);
  } catch (const Error& e) {
    // The hint is an extra for this one error text; with or without it, the wrapped error is
    // thrown below.
    if (std::string_view(e.what()).find("CONFIG_EVENT_EMPTY") != std::string_view::npos)
      err.print(
          "✗ 该 commit 的 .quarn.yml 没有为事件 `{}` 定义流水线。请用 `--event api_trigger_<name>` "
          "指定已定义的事件（查看：`quarnctl repo file view .quarn.yml`）\n",
          a.event);
    throw Error::wrap("触发新构建失败", e);
  }
  // Printed before the verification, so the start result is already out if the check below throws.
  if (ctx.json()) core::print_json(ctx, res);
  // An answer without a success field counts as refused.
  const bool ok = res.success.value_or(false);
  if (ok && present(res.sn)) {
    if (auto failed = verify_rerun_build(client, *res.sn)) {
      // The log link comes from the looked-up build first, then from the start answer, and last
      // from a fixed placeholder.
      std::string log = present(failed->buildLogUrl) ? *failed->buildLogUrl
                        : present(res.buildLogUrl)   ? *res.buildLogUrl
                                                     : "未返回";
      err.print(
          "✗ 新构建 {} 立即失败：该 commit 的 .quarn.yml 没有为事件 `{}` 定义流水线，或配置解析失败。"
          "若是事件未定义，请用 `--event api_trigger_<name>` 指定已定义的事件（查看：`quarnctl repo file view "
          ".quarn.yml`）；构建日志：{}\n",
          *res.sn, a.event, log);
      throw Error("构建重跑失败");
    }
  }
  if (!ctx.json()) {
    if (ok) {
      err.print("✓ 构建已重新触发\n");
      if (present(res.sn)) err.print("  新构建号: {}\n", err.shown_line(*res.sn));
      if (present(res.buildLogUrl)) err.print("  日志:     {}\n", err.shown_line(*res.buildLogUrl));
      if (present(sha))
        err.print("  注意:     QUARN 后端拿到 sha 后会忽略 branch 字段，`build list` 表里新构建 BRANCH 列可能空\n");
    } else {
      err.print("✗ 构建重跑失败: {}\n", res.message.value_or("未知错误"));
    }
  }
  // A rerun the platform refused is a failed command, not a quiet 0.
  if (!ok) throw ExitStatus{1};
}

}  // namespace

Command rerun_command() {
  return Cmd<RerunArgs>("rerun", run)
      .section_("core", 5)
      .about_("按 SN 重跑历史构建")
      .after_help_(fields_of<api::BuildResult>())
      .arg(&RerunArgs::sn, sn_pos("要重跑的构建号"))
      .arg(&RerunArgs::event,
           opt("event", "EVENT", "触发事件名，默认 `api_trigger`。")
               .short_('e')
               .long_help_(
                   "触发事件名，默认 `api_trigger`。\n\nQUARN 服务端硬性要求是 `api_trigger` 或 `api_trigger_*` "
                   "前缀， 其他 event（`vscode` / `push` / `pr` / `cron`）都是平台内部通道触发，不能从 API 反向触发。")
               .default_("api_trigger"))
      .arg(&RerunArgs::sync, flag("sync", "等待构建正式触发再返回"));
}

}  // namespace quarn::cli::build
