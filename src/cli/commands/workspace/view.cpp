// quarnctl workspace view
#include <optional>
#include <string>
#include <utility>

#include "api/ops/workspace.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

// A plain string, not an optional: the option is marked required, so the parser has to supply it.
struct ViewArgs {
  std::string sn;
};

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto d = api::get_workspace_detail(client, repo, a.sn);
  // JSON prints the whole detail record, while the text form below shows only the nine links in
  // its table.
  if (ctx.json()) {
    core::print_json(ctx, d);
    return;
  }
  // The pairs point into d and copy nothing, so d must outlive the table. Labels are padded to
  // twelve characters, the length of "QuarnMateCN:", to line the links up; a longer label means
  // padding the others again. Absent and empty links are both skipped by the loop, so a workspace
  // with none of them prints nothing.
  const std::pair<const char*, const std::optional<std::string>*> links[] = {
      {"WebIDE:     ", &d.webide}, {"VSCode:     ", &d.vscode},    {"VSCode-Ins: ", &d.vscode_insiders},
      {"Cursor:     ", &d.cursor}, {"QuarnMate:  ", &d.quarnmate}, {"QuarnMateCN:", &d.quarnmatecn},
      {"SSH:        ", &d.ssh},    {"RemoteSSH:  ", &d.remoteSsh}, {"JumpURL:    ", &d.jumpUrl},
  };
  // A link is one line on a terminal: a line break in it cannot add a link.
  for (const auto& [label, link] : links)
    if (*link && !(*link)->empty()) ctx.out().print("{}{}\n", label, ctx.out().shown_line(**link));
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .about_("查看工作区详情（访问地址 + IDE 入口）")
      .after_help_(fields({"antigravity", "quarnmate", "quarnmatecn", "quarnmateweb", "cursor", "jetbrains", "jumpUrl",
                           "qoder", "remoteSsh", "ssh", "trae", "trae-cn", "vscode", "vscode-insiders", "webide",
                           "windsurf", "windsurf-next", "zed"}))
      .arg(&ViewArgs::sn, opt("sn", "SN", "流水线构建号").required_());
}

}  // namespace quarn::cli::workspace
