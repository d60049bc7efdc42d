/*
 * Turns what a user typed into a resolved commit, a place on disk and a finished download. For a
 * comment file, fetch_comment_file builds the URL, target_path settles where the bytes land, and
 * download_to sends the request, writes the file and reports. Nothing is kept between calls:
 * client, repository and output stream come in through the arguments.
 */
#include "cli/commands/asset/common.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "api/ops/transfer_downloads.h"
#include "cli/commands/commit/common.h"
#include "cli/kit/download_file.h"
#include "cli/kit/http_send.h"
#include "cli/kit/local_folder.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::asset {

namespace fs = std::filesystem;

// The commit group's look-up, in the client's default repository.
std::string resolve_commit_sha(const api::ApiClient& c, std::string_view ref) {
  return commit::resolve_commit_sha(c, c.repo, ref);
}

fs::path target_path(const std::optional<std::string>& output, std::string_view name) {
  std::error_code ec;
  // The error_code form makes a path that is missing or unreadable count as "not a folder" instead
  // of throwing, so it falls through and is taken as the file's own path.
  if (output && fs::is_directory(*output, ec)) return transfer::contained_path(*output, name, true);
  if (output) {
    fs::path p = *output;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);  // a failure shows in the write
    return p;
  }
  return transfer::contained_path("", name, true);
}

void download_to(const Context& ctx, const api::ApiClient& c, const std::string& url, const fs::path& target,
                 std::string_view request_error, std::string_view status_error) {
  api::Request req;
  req.url = url;
  transfer::add_auth(req.headers, c, url, false);
  transfer::Fetched f;
  try {
    f = transfer::download_to_file(c.raw_client, req, target);
  } catch (const Error& e) {
    // A write failure names its file already; anything else is the request's.
    if (e.message().starts_with("写文件 ")) throw;
    throw Error::wrap(std::string(request_error), e);
  }
  // An HTTP error status arrives as a result, not as an exception, so the catch above never sees
  // it.
  if (!f.ok()) throw Error(fmt::format("{} (HTTP {}): {}", status_error, f.status, f.error_text));
  ctx.err().print("✓ 已下载 {} ({})\n", target.string(), core::format_size(static_cast<std::int64_t>(f.bytes)));
}

}  // namespace quarn::cli::asset

namespace quarn::cli::asset {

void fetch_comment_file(const Context& ctx, std::string_view area, const std::string& path, bool imgs,
                        const std::optional<std::string>& output) {
  const auto& c = ctx.client();
  const std::string url = api::get_comment_file.url(c, c.repo, imgs ? "imgs" : "files", area, path);
  // `2024/12/abc.png` is saved as `abc.png`, while the URL keeps the whole path.
  auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  download_to(ctx, c, url, target_path(output, name), "请求 URL 失败", "下载失败");
}

}  // namespace quarn::cli::asset
