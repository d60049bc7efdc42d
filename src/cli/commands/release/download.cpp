// quarnctl release download
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/release/common.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct DownloadArgs {
  std::string tag;
  std::optional<std::string> filename;
  std::optional<std::string> pattern;
  std::optional<std::string> output;
  bool share = false;
};

}  // namespace

Command download_command() {
  return Cmd<DownloadArgs>("download")
      .about_("下载 Release 附件")
      .arg(&DownloadArgs::tag, tag_pos())
      .arg(&DownloadArgs::filename,
           pos("filename", "FILENAME", "精确文件名（与 `-p/--pattern` 互斥）").conflicts({"pattern"}))
      .arg(&DownloadArgs::pattern,
           opt("pattern", "pattern", "GLOB", "glob pattern 批量下载（如 `*.deb`、`linux-*.tar.gz`）")
               .short_('p')
               .conflicts({"filename"}))
      .arg(&DownloadArgs::output, opt("output", "output", "OUTPUT", "保存路径（文件或目录）")
                                      .short_('o')
                                      .type_(ValueType::Path)
                                      .hint_(ValueHint::AnyPath))
      .arg(&DownloadArgs::share, flag("share", "share", "生成分享下载链接（不下载文件）"));
}

}  // namespace quarn::cli::release
