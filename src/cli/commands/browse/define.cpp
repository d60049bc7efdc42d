/*
 * Declares the command-line shape of browse: one optional target, two options that pick a
 * revision, and flags that choose a page or the kind of output.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

Command define_browse() {
  // The page flags settings, releases, wiki and builds exclude one another, blame and the target,
  // so at most one page is asked for. The blame flag leaves target out of its conflicts because it
  // needs a file path beside it. Conflicts between two flags are named on both sides, so a new
  // page flag belongs in the lists of the others too.
  return top_level_command("browse")
      .arg(pos("target", "TARGET",
               "浏览目标：Issue/PR 编号、commit SHA、文件或目录路径（可带 `:行号` / `:起-止`），或以 `-/` 开头的 raw 子路径")
               // A raw sub-path such as "-/wiki" is typed as is; a cluster of
               // known letters like "-n" still reads as flags.
               .allow_hyphen_values_())
      .arg(opt("branch", "branch", "BRANCH", "用指定分支解析路径或 commits 列表").short_('b').conflicts({"commit"}))
      .arg(opt("commit", "commit", "COMMIT", "用指定 commit 解析路径（不与 --branch 同用）").short_('c').conflicts({"branch"}))
      .arg(flag("no_browser", "no-browser", "不打开浏览器，仅打印 URL 到 stdout（脚本可消费）").short_('n'))
      .arg(flag("settings", "settings", "打开仓库 Settings 页面")
               .short_('s')
               .conflicts({"releases", "wiki", "builds", "blame", "target"}))
      .arg(flag("releases", "releases", "打开 Releases 页面")
               .short_('r')
               .conflicts({"settings", "wiki", "builds", "blame", "target"}))
      .arg(flag("wiki", "wiki", "打开 Wiki 页面").short_('w').conflicts({"settings", "releases", "builds", "blame", "target"}))
      .arg(flag("builds", "builds", "打开仓库 Builds 页面（构建事件与流水线）")
               .short_('a')
               .conflicts({"settings", "releases", "wiki", "blame", "target"}))
      .arg(flag("blame", "blame", "以 blame 视图打开（必须搭配文件路径使用）").conflicts({"settings", "releases", "wiki", "builds"}));
}

}  // namespace quarn::cli
