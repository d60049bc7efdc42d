// quarnctl asset download
#include <optional>
#include <string>

#include "cli/commands/asset/common.h"
#include "cli/commands/def_helpers.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct DownloadArgs {
  std::string sha;
  std::string filename;
  std::optional<std::string> output;
  bool share = false;
};

}  // namespace

Command download_command() {
  return Cmd<DownloadArgs>("download")
      .about_("下载指定 Commit 的附件")
      .arg(&DownloadArgs::sha, pos("sha", "SHA", kShaHelp).required_())
      .arg(&DownloadArgs::filename,
           pos("filename", "FILENAME", "附件名称（必填，可从 `asset list <SHA>` 查看）").required_())
      .arg(&DownloadArgs::output, opt("output", "output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath))
      .arg(&DownloadArgs::share,
           flag("share", "share", "仅生成分享下载链接（不下载文件）。链接 12 小时有效，最多下载 10 次"));
}

}  // namespace quarn::cli::asset
