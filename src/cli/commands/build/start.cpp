// quarnctl build start
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/commands/commit/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Triggers a build from the command line's options and reports whether the platform accepted it.
// run fills a request body, resolves the commit if one was given, sends the start request and
// prints the answer as JSON or as short lines on the error stream. Options left out stay unset in
// the body, so the defaults for them are not chosen here. The accepted flag decides the exit
// status in both output modes.
struct StartArgs {
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  std::optional<std::string> sha;
  std::optional<std::string> event;
  std::optional<std::string> config;
  std::vector<std::string> env;
  std::optional<std::string> title;
  bool sync = false;
  std::optional<std::string> npc;
  bool work_mode = false;
};

void run(Context& ctx, const StartArgs& a) {
  const auto& client = ctx.client();
  api::StartBuildBody body;
  // Without any --env the field stays unset rather than being sent as an empty map.
  if (!a.env.empty()) {
    std::map<std::string, std::string> env;
    for (const auto& kv : a.env) {
      // Splits at the first '=' only, so "OPTS=a=b" gives the key "OPTS" and the value "a=b", and
      // "OPTS=" gives an empty value.
      auto eq = kv.find('=');
      if (eq == std::string::npos) continue;
      // Assignment, not insertion: when a key is repeated, the last value wins.
      env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    body.env = std::move(env);
  }
  body.branch = a.branch;
  body.tag = a.tag;
  body.event = a.event;
  body.config = a.config;
  body.title = a.title;
  // The body takes this as the text "true", not as a bool, and leaves it unset when the flag is
  // absent.
  if (a.sync) body.sync = "true";
  // work_mode is read only inside this branch, which matches the requires_ on the flag below.
  // Without the flag, workMode stays unset instead of false.
  if (a.npc) {
    api::StartBuildNpc npc;
    npc.name = *a.npc;
    if (a.work_mode) npc.workMode = true;
    body.npc = std::move(npc);
  }
  // Turns a short SHA, branch or tag into a commit before the start request, so an exception here
  // leaves no build started.
  if (a.sha) body.sha = commit::resolve_commit_sha(client, client.repo, *a.sha);
  auto res = api::start_build(client, client.repo, body);
  // A missing success field counts as a refusal.
  const bool ok = res.success.value_or(false);
  // A refused start is still printed as JSON here; the exit status at the end then marks it as
  // failed.
  if (ctx.json()) {
    core::print_json(ctx, res);
  } else if (ok) {
    ctx.err().print("✓ 构建已触发\n");
    // One line per field on a terminal, whatever the server's text holds.
    auto& err = ctx.err();
    if (res.sn && !res.sn->empty()) err.print("  构建号: {}\n", err.shown_line(*res.sn));
    if (res.buildLogUrl && !res.buildLogUrl->empty()) err.print("  日志: {}\n", err.shown_line(*res.buildLogUrl));
  } else {
    ctx.err().print("✗ 构建触发失败: {}\n", res.message.value_or("未知错误"));
  }
  // A start the platform refused is a failed command, not a quiet 0.
  if (!ok) throw ExitStatus{1};
}

}  // namespace

Command start_command() {
  return Cmd<StartArgs>("start", run)
      .section_("core", 2)
      .about_("触发构建")
      .after_help_(fields_of<api::BuildResult>())
      .arg(&StartArgs::branch, opt("branch", "BRANCH", "触发分支").short_('b'))
      .arg(&StartArgs::tag, opt("tag", "TAG", "触发 tag（优先级高于 branch）").short_('t'))
      .arg(&StartArgs::sha, opt("sha", "SHA", "commit SHA（支持短 SHA / 分支 / tag，优先级高于 tag）"))
      .arg(&StartArgs::event, opt("event", "EVENT", "事件名（默认 `api_trigger`）").short_('e'))
      .arg(&StartArgs::config, opt("config", "CONFIG", "配置文件内容（YAML）"))
      .arg(&StartArgs::env, csv_list("env", "ENV", "环境变量（key=value 格式，可多次指定）"))
      .arg(&StartArgs::title, opt("title", "TITLE", "构建标题（显示在构建列表中，默认由平台生成）"))
      .arg(&StartArgs::sync, flag("sync", "等待构建正式触发再返回"))
      .arg(
          &StartArgs::npc,
          opt("npc", "NAME", "以 NPC 身份触发（上游 StartBuildNpc.name 当前仅接受 QuarnMate）").possible({"QuarnMate"}))
      .arg(&StartArgs::work_mode, flag("work-mode", "授予 NPC 写代码权限").requires_({"npc"}));
}

}  // namespace quarn::cli::build
