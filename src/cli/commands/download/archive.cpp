// quarnctl download archive
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::download {
namespace {

using namespace defs;

struct ArchiveArgs {
  std::string git_ref;
  std::optional<std::string> subpath;
  std::optional<std::string> output;
};

}  // namespace

Command archive_command() {
  return Cmd<ArchiveArgs>("archive")
      .about_("下载仓库 archive（tar.gz 打包）")
      .arg(&ArchiveArgs::git_ref,
           pos("git_ref", "REF", "Git ref（分支 / tag / commit，默认仓库默认分支）").default_("HEAD"))
      .arg(&ArchiveArgs::subpath,
           opt("subpath", "path", "PATH", "限制到子路径（如 `src/`、`docs/badge.md`）").short_('p'))
      .arg(&ArchiveArgs::output,
           opt("output", "output", "FILE", "保存路径（默认 `<repo-tail>-<ref-short>.tar.gz` 写当前目录）")
               .short_('o')
               .hint_(ValueHint::AnyPath));
}

}  // namespace quarn::cli::download
