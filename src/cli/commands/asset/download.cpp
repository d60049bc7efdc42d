// quarnctl asset download
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/transfer_downloads.h"
#include "cli/commands/asset/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct DownloadArgs {
  std::string sha;
  std::string filename;
  std::optional<std::string> output;
  bool share = false;
};

// The reference is resolved first because the link and the download both carry the full SHA.
void run(Context& ctx, const DownloadArgs& a) {
  const auto& c = ctx.client();
  const std::string sha = resolve_commit_sha(c, a.sha);
  const std::string url = api::download_commit_asset.url(c, c.repo, sha, a.filename);
  // The link goes to ctx.out() while download_to reports on ctx.err(), so a script can capture the
  // link alone. No file is fetched or written on this path.
  if (a.share) {
    ctx.out().print("{}?share=true\n", url);
    return;
  }
  // The filename serves twice: in the URL, and as the local name unless --output gives a file
  // path.
  download_to(ctx, c, url, target_path(a.output, a.filename), "请求附件 URL 失败", "下载附件失败");
}

}  // namespace

Command download_command() {
  return Cmd<DownloadArgs>("download", run)
      .about_("下载指定 Commit 的附件")
      .arg(&DownloadArgs::sha, pos("sha", "SHA", kShaHelp).required_())
      .arg(&DownloadArgs::filename,
           pos("filename", "FILENAME", "附件名称（必填，可从 `asset list <SHA>` 查看）").required_())
      .arg(&DownloadArgs::output, opt("output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath))
      .arg(&DownloadArgs::share, flag("share", "仅生成分享下载链接（不下载文件）。链接 12 小时有效，最多下载 10 次"));
}

}  // namespace quarn::cli::asset
