// quarnctl extension preview
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/extension/common.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct PreviewArgs {
  std::string repo;
  std::string file;
};

}  // namespace

Command preview_command() {
  return Cmd<PreviewArgs>("preview")
      .about_("不安装，仅预览 extension 仓库的 README.md（或指定文件）")
      .long_about_("不安装，仅预览 extension 仓库的 README.md（或 --file 指定其它文件）")
      .arg(&PreviewArgs::repo, pos("repo", "REPO", repo_help() + "；支持 `@<ref>` 后缀锁定 ref").required_())
      .arg(&PreviewArgs::file,
           opt("file", "file", "PATH", "要预览的文件路径（默认 `README.md`），相对仓库根").default_("README.md"));
}

}  // namespace quarn::cli::extension
