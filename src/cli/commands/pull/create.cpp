// quarnctl pr create
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct CreateArgs {
  std::optional<std::string> base_branch;
  std::optional<std::string> head_branch;
  std::optional<std::string> remote_repo;
  std::optional<std::string> title;
  std::optional<std::string> body;
};

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create")
      .about_("创建 Pull Request")
      .arg(&CreateArgs::base_branch,
           opt("base_branch", "base-branch", "BASE_BRANCH", "目标分支（默认为仓库的 HEAD 分支）").short_('B'))
      .arg(&CreateArgs::head_branch,
           opt("head_branch", "head-branch", "HEAD_BRANCH", "源分支（默认为当前分支）").short_('H'))
      .arg(
          &CreateArgs::remote_repo,
          opt("remote_repo", "remote-repo", "REMOTE_REPO", "目标仓库路径（默认为当前仓库，用于跨仓库 PR）").short_('R'))
      .arg(&CreateArgs::title, opt("title", "title", "TITLE", "PR 标题（默认为最新提交信息）").short_('t'))
      .arg(&CreateArgs::body,
           opt("body", "body", "BODY", "PR 描述（默认用最近 commit message 的 body 部分）").short_('b'));
}

}  // namespace quarn::cli::pull
