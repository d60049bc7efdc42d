// quarnctl release download
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "api/ops/releases.h"
#include "cli/commands/release/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/download_file.h"
#include "cli/kit/http_send.h"
#include "cli/kit/kit.h"
#include "cli/kit/local_folder.h"
#include "util/error.h"
#include "util/glob.h"
#include "util/inside.h"
#include "util/staged_file.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

// Parsed values of one download call. filename and pattern exclude each other in the parser, and
// run rejects a call that has neither.
struct DownloadArgs {
  std::string tag;
  std::optional<std::string> filename;
  std::optional<std::string> pattern;
  std::optional<std::string> output;
  bool share = false;
};

namespace fs = std::filesystem;

// One asset streamed to disk through a temporary file beside `dest`.
void download_release_asset(Context& ctx, const api::ApiClient& c, const std::string& url, const fs::path& dest,
                            util::LeftoverSweep* sweep = nullptr) {
  // A response that is not ok is thrown with its status and text. In a pattern download this ends
  // the loop at the first failure; files finished earlier stay on disk.
  api::Request req;
  req.url = url;
  transfer::add_auth(req.headers, c, url, false);
  auto f = transfer::download_to_file(c.raw_client, req, dest, {}, true, sweep);
  if (!f.ok()) throw Error(fmt::format("下载附件失败 (HTTP {}): {}", f.status, f.error_text));
  ctx.err().print("✓ 已下载 {} ({})\n", dest.string(), core::format_size(static_cast<std::int64_t>(f.bytes)));
}

// A name the server sent, as a file inside `dir`.
fs::path inside(transfer::LocalFolder& dir, const std::string& name) {
  // The name is judged before the folder check, so a name with a path in it never reaches the join
  // with the folder.
  if (!util::is_plain_name(name)) throw Error(fmt::format("拒绝写入 {}：附件名不是单纯的文件名", name));
  return dir.check(name);
}

// For a single download: opens the folder for one check. The pattern loop keeps one LocalFolder
// open instead and calls the overload above.
fs::path inside(const fs::path& dir, const std::string& name) {
  transfer::LocalFolder folder(dir);
  return inside(folder, name);
}

// Works in two modes after the argument checks: an exact file name downloads or shares one asset
// and returns, a pattern goes through the matching ones.
void run(Context& ctx, const DownloadArgs& a) {
  const auto& c = ctx.client();
  const std::string repo = ctx.repo();
  // Every argument is judged before the first request.
  if (!a.pattern && !a.filename) throw Error("缺少文件名：指定 <FILENAME> 或用 -p/--pattern");
  // Filled exactly when a pattern was given. The matching loop dereferences it without a check and
  // relies on this.
  std::optional<util::Glob> glob;
  if (a.pattern) {
    try {
      glob.emplace(*a.pattern);
    } catch (const Error& e) {
      throw Error::wrap(fmt::format("无效 glob pattern：{}", *a.pattern), e);
    }
  }
  std::error_code ec;
  // False when -o is missing, and also when its path does not exist or cannot be read, because the
  // error code form does not throw.
  const bool output_is_folder = a.output && fs::is_directory(*a.output, ec);
  // Written into a folder, the name typed has to be a file name of it.
  if (!a.pattern && !a.share && (!a.output || output_is_folder) && !util::is_plain_name(*a.filename))
    throw Error(fmt::format("拒绝写入 {}：附件名不是单纯的文件名", *a.filename));
  // A pattern can match several assets, so its output has to be a folder. A path that does not
  // exist yet passes and is created later.
  if (a.pattern && a.output && !output_is_folder && fs::exists(*a.output, ec))
    throw Error(fmt::format("创建输出目录 {} 失败", *a.output), {"不是目录"});

  if (!a.pattern) {
    const std::string& name = *a.filename;
    auto release = api::get_release_by_tag(c, repo, a.tag);
    // Points into release.assets, so release has to outlive it. With duplicate names the first one
    // is taken.
    const api::ReleaseAsset* asset = nullptr;
    if (release.assets)
      for (const auto& x : *release.assets)
        if (x.name && *x.name == name) {
          asset = &x;
          break;
        }
    if (!asset) throw Error(fmt::format("Release \"{}\" 中没有附件 \"{}\"", a.tag, name));
    // Built from repository, tag and name. The link stored in the asset is used for --share alone,
    // with this address as its fallback.
    const std::string url = api::release_download.url(c, repo, a.tag, name);
    if (a.share) {
      ctx.out().print("{}\n", download_link(*asset).value_or(url));
      return;
    }
    fs::path dest;
    // With name app.zip, an existing folder out gives out/app.zip; if out is not a folder, the
    // file is written as out itself.
    if (output_is_folder) dest = inside(*a.output, name);
    else if (a.output) dest = *a.output;  // the user's own choice of file
    else dest = inside("", name);
    download_release_asset(ctx, c, url, dest);
    return;
  }

  auto release = api::get_release_by_tag(c, repo, a.tag);
  // Pointers into release.assets, valid as long as that vector is neither changed nor destroyed.
  std::vector<const api::ReleaseAsset*> picked;
  if (release.assets)
    for (const auto& x : *release.assets)
      if (x.name && glob->matches(*x.name)) picked.push_back(&x);
  // No match is reported on the error stream and ends the command normally, unlike a missing exact
  // name, which throws.
  if (picked.empty()) {
    ctx.err().print("Release \"{}\" 中没有附件匹配 pattern \"{}\"\n", a.tag, *a.pattern);
    return;
  }
  const fs::path dir = a.output.value_or(".");
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) throw Error(fmt::format("创建输出目录 {} 失败", dir.string()), {ec.message()});
  }
  ctx.err().print("匹配 {} 个附件，开始下载到 {}\n", picked.size(), dir.string());
  transfer::LocalFolder folder(dir);
  util::LeftoverSweep sweep;  // the folder is read once, not once per asset
  for (const auto* x : picked) {
    if (a.share) {
      ctx.out().print("{}\n", download_link(*x).value_or(api::release_download.url(c, repo, a.tag, *x->name)));
      continue;
    }
    // Names come from the server: one that would leave the folder is refused.
    fs::path dest = inside(folder, *x->name);
    // The same sweep is handed to each download of this loop; a single download passes none.
    download_release_asset(ctx, c, api::release_download.url(c, repo, a.tag, *x->name), dest, &sweep);
  }
}

}  // namespace

// Both filename and pattern name the other as a conflict. Their absence is not a parser error; run
// reports it.
Command download_command() {
  return Cmd<DownloadArgs>("download", run)
      .section_("core", 6)
      .about_("下载 Release 附件")
      .arg(&DownloadArgs::tag, tag_pos())
      .arg(&DownloadArgs::filename,
           pos("filename", "FILENAME", "精确文件名（与 `-p/--pattern` 互斥）").conflicts({"pattern"}))
      .arg(&DownloadArgs::pattern, opt("pattern", "GLOB", "glob pattern 批量下载（如 `*.deb`、`linux-*.tar.gz`）")
                                       .short_('p')
                                       .conflicts({"filename"}))
      .arg(&DownloadArgs::output, opt("output", "OUTPUT", "保存路径（文件或目录）")
                                      .short_('o')
                                      .type_(ValueType::Path)
                                      .hint_(ValueHint::AnyPath))
      .arg(&DownloadArgs::share, flag("share", "生成分享下载链接（不下载文件）"));
}

}  // namespace quarn::cli::release
