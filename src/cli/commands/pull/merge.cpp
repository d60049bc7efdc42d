// quarnctl pr merge
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/value_enums.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct MergeArgs {
  std::string number;
  std::string commit_title;
  std::string commit_message;
  MergeStyle merge_style = MergeStyle::Merge;
  bool force = false;
};

}  // namespace

Command merge_command() {
  return Cmd<MergeArgs>("merge")
      .about_("合并 Pull Request")
      .arg(&MergeArgs::number, number_pos())
      .arg(&MergeArgs::commit_title,
           opt("commit_title", "commit-title", "COMMIT_TITLE", "合并提交标题（必填）").short_('t').required_())
      .arg(&MergeArgs::commit_message,
           opt("commit_message", "commit-message", "COMMIT_MESSAGE", "合并提交信息（可选）").short_('m').default_(""))
      .arg(&MergeArgs::merge_style,
           opt("merge_style", "merge-style", "MERGE_STYLE", "合并方式：merge / squash / rebase")
               .short_('M')
               .possible(merge_style_values())
               .default_("merge"))
      .arg(&MergeArgs::force, flag("force", "force", "强制合并（绕过分支保护，仅仓库负责人 / 管理员可用）"));
}

}  // namespace quarn::cli::pull
