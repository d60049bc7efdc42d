// download: repository files; `archive` and `lfs-link` are optional
// sub-commands, so a bare `download` takes the options of its own.
#include <cstddef>
#include <string>
#include <vector>

#include "cli/commands/definitions.h"
#include "cli/commands/download/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"

namespace quarn::cli {
namespace download {
// Declared here without a header, so name, namespace and return type must match the definitions in
// archive.cpp and lfs_link.cpp, or the link fails.
Command archive_command();
Command lfs_link_command();

}  // namespace download

using namespace defs;

// Builds the command by tying each option to a member of DownloadArgs, which run_files then
// receives.
Command define_download() {
  using download::DownloadArgs;
  // The ref defaults to an empty string, which run_files turns into HEAD. Both sub-commands bring
  // their own argument structs and handlers, so none of the options here reach them.
  return Cmd<DownloadArgs>(top_level_command("download"), download::run_files)
      .arg(&DownloadArgs::files, csv_list("files", "FILES", "[files] 要下载的文件路径（逗号分隔或多次指定）"))
      .arg(&DownloadArgs::git_ref,
           opt("git_ref", "ref", "GIT_REF", "[files] Git 引用（分支/tag/commit），默认使用默认分支").default_(""))
      .arg(&DownloadArgs::local_dir,
           opt("local-dir", "LOCAL_DIR", "[files] 本地下载目录").default_(".").hint_(ValueHint::DirPath))
      .arg(&DownloadArgs::include, opt("include", "INCLUDE", "[files] 包含的文件 glob 模式（可多次指定）").multiple_())
      .arg(&DownloadArgs::exclude, opt("exclude", "EXCLUDE", "[files] 排除的文件 glob 模式（可多次指定）").multiple_())
      .arg(&DownloadArgs::concurrency, opt("concurrency", "CONCURRENCY", "[files] 最大并发下载数")
                                           .short_('c')
                                           .range(ValueType::USize, 0, SIZE_MAX)
                                           .default_(default_text(DefaultConst::USize_4)))
      .sub(download::archive_command())
      .sub(download::lfs_link_command());
}

}  // namespace quarn::cli
