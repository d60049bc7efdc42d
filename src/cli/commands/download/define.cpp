/*
 * Describes the command line of download as a tree: options for fetching repository files at the
 * top, with archive and lfs-link below. It only declares names, defaults and limits and attaches
 * no handler. The first string of each argument is the key its value is looked up by, while the
 * second string of a four-string option is the flag, so --ref fills git_ref.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

// Only files has a comma delimiter: "a.txt,b.txt" is two paths, while a comma inside an include or
// exclude glob stays part of the pattern.
Command define_download() {
  // The sub-commands are optional: without one the options describe a
  // download of repository files.
  return top_level_command("download")
      .arg(opt("files", "files", "FILES", "[files] 要下载的文件路径（逗号分隔或多次指定）").multiple_().delimiter(','))
      .arg(opt("git_ref", "ref", "GIT_REF", "[files] Git 引用（分支/tag/commit），默认使用默认分支").default_(""))
      .arg(opt("local_dir", "local-dir", "LOCAL_DIR", "[files] 本地下载目录").default_(".").hint_(ValueHint::DirPath))
      .arg(opt("include", "include", "INCLUDE", "[files] 包含的文件 glob 模式（可多次指定）").multiple_())
      .arg(opt("exclude", "exclude", "EXCLUDE", "[files] 排除的文件 glob 模式（可多次指定）").multiple_())
      .arg(opt("concurrency", "concurrency", "CONCURRENCY", "[files] 最大并发下载数")
               .short_('c')
               .range(ValueType::USize, 0, SIZE_MAX)
               .default_(default_text(DefaultConst::USize_4)))
      .sub(Command("archive")
               .about_("下载仓库 archive（tar.gz 打包）")
               .arg(pos("git_ref", "REF", "Git ref（分支 / tag / commit，默认仓库默认分支）").default_("HEAD"))
               .arg(opt("subpath", "path", "PATH", "限制到子路径（如 `src/`、`docs/badge.md`）").short_('p'))
               .arg(opt("output", "output", "FILE", "保存路径（默认 `<repo-tail>-<ref-short>.tar.gz` 写当前目录）")
                        .short_('o')
                        .hint_(ValueHint::AnyPath)))
      .sub(Command("lfs-link")
               .about_("获取 git LFS 文件预签下载链接（不下载文件，输出到 stdout）")
               .arg(pos("oid", "OID",
                        "LFS 文件的 OID（必填，sha256，可从 `.gitattributes` 跟踪的文件 `git lfs ls-files` 取）")
                        .required_())
               .arg(opt("name", "name", "FILENAME", "LFS 文件名称（可选，未提供时默认用 oid 作为文件名）").short_('n')));
}

}  // namespace quarn::cli
