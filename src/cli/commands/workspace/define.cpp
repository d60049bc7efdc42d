/*
 * Describes the workspace command group as data: its subcommands, their help texts, output field
 * names and options, with no run function attached to them. The result is one Command tree, built
 * afresh on each call of define_workspace and closed by as_group. group.cpp defines a function of
 * the same name and namespace from commands that carry their run functions, so one program can
 * link only one of the two. An option or help text changed here has its counterpart in the
 * command's own file, and the two have to be edited together.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

// Only view marks an option as required. stop and delete leave both of theirs optional, so that at
// least one must be given is a rule the run functions check, not the parser.
Command define_workspace() {
  return top_level_command("workspace")
      .sub(Command("list")
               .about_("列出我的工作区")
               .after_help_(fields({"branch", "commit_count", "create_time", "duration", "file_count", "file_list",
                                    "latest_sha", "pipeline_id", "remote_stash_count", "repo_url", "restore_id", "slug",
                                    "sn", "ssh", "status", "workspace"}))
               .arg(opt("status", "status", "STATUS", "状态过滤（running/closed/all）").short_('s'))
               .arg(opt("repo", "repo", "REPO", "按仓库路径过滤").short_('r'))
               .arg(opt("branch", "branch", "BRANCH", "按分支过滤").short_('b')))
      .sub(Command("view")
               .about_("查看工作区详情（访问地址 + IDE 入口）")
               .after_help_(fields({"antigravity", "quarnmate", "quarnmatecn", "quarnmateweb", "cursor", "jetbrains",
                                    "jumpUrl", "qoder", "remoteSsh", "ssh", "trae", "trae-cn", "vscode",
                                    "vscode-insiders", "webide", "windsurf", "windsurf-next", "zed"}))
               .arg(opt("sn", "sn", "SN", "流水线构建号").required_()))
      .sub(Command("start")
               .about_("启动工作区")
               .after_help_(fields({"buildLogUrl", "message", "sn", "url"}))
               .arg(opt("branch", "branch", "BRANCH", "分支名").short_('b'))
               .arg(opt("tag", "tag", "TAG", "Tag 名称").short_('t'))
               .arg(flag("open", "open", "自动在浏览器中打开")))
      .sub(Command("stop")
               .about_("停止工作区")
               .after_help_(fields({"buildLogUrl", "message", "sn"}))
               .arg(opt("pipeline_id", "pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
               .arg(opt("sn", "sn", "SN", "流水线构建号")))
      .sub(Command("delete")
               .about_("删除工作区")
               .arg(opt("pipeline_id", "pipeline-id", "PIPELINE_ID", "流水线 ID").short_('p'))
               .arg(opt("sn", "sn", "SN", "流水线构建号")))
      .sub(Command("clean").about_("批量清理已关闭的工作区（默认清理 status=closed）"))
      .as_group();
}

}  // namespace quarn::cli
