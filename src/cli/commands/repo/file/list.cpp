// quarnctl repo file list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::file {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> path;
  std::optional<std::string> ref;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库目录内容（或单个文件 meta）")
      .alias("ls")
      .after_help_(sections({{"顶层",
                              {"content", "encoding", "entries", "lfs_download_url", "lfs_oid", "lfs_size", "name",
                               "path", "sha", "size", "type"}},
                             {"entries[]", {"name", "path", "sha", "type"}}}))
      .arg(&ListArgs::path, pos("path", "PATH", "文件 / 目录路径（不传表示仓库根目录）"))
      .arg(&ListArgs::ref, opt("ref", "ref", "REF", "Ref（分支名 / commit sha / tag 名，缺省走默认分支）").short_('r'));
}

}  // namespace quarn::cli::repo::file
