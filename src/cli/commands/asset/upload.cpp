// quarnctl asset upload
#include <string>

#include <filesystem>

#include <fmt/format.h>

#include "api/ops/transfer_downloads.h"
#include "cli/commands/asset/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/http_send.h"
#include "cli/kit/upload_body.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct UploadArgs {
  std::string sha1;
  std::string file_path;
};

namespace fs = std::filesystem;

std::string body_text(const api::Response& r) { return r.text(); }

// The bytes to the signed address (no platform headers, streamed from the
// file), then the confirmation; the token goes with it only when the verify
// address is on the API origin. Neither is retried.
void upload_commit_attachment(const api::ApiClient& c, const std::string& upload_url, const std::string& verify_url,
                              const fs::path& path) {
  // The file has to stay open until the PUT has been sent, because the request body is read from
  // its descriptor.
  transfer::InputFile in(path);
  api::Request put;
  put.method = "PUT";
  put.url = upload_url;
  put.headers = {{"Content-Type", "application/octet-stream"}};
  transfer::stream_body_from(put, in.fd(), in.length(), {});
  api::Response pr = transfer::send(c.raw_client, put);
  // A failed PUT stops here, so the platform is never asked to confirm bytes that did not arrive.
  if (!pr.is_success()) throw Error(fmt::format("上传失败 (HTTP {}): {}", pr.status, body_text(pr)));
  api::Request verify;
  verify.method = "POST";
  verify.url = verify_url;
  verify.headers = {{"Accept", std::string(api::kMediaType)}};
  transfer::add_auth(verify.headers, c, verify_url, true);
  api::Response vr = transfer::send(c.raw_client, verify);
  // The confirmation must be exactly 200; another 2xx status is treated as a failure, unlike the
  // PUT, which goes by is_success().
  if (vr.status != 200) throw Error(fmt::format("上传确认失败 (HTTP {}): {}", vr.status, body_text(vr)));
}

// Checks the local file first, so a wrong path costs no request. Then it resolves the commit, asks
// the platform for a pair of addresses by name and size, and hands these to
// upload_commit_attachment, which sends and confirms.
void run(Context& ctx, const UploadArgs& a) {
  const auto& c = ctx.client();
  std::error_code ec;
  // A missing path and a folder both end here; the error_code form returns false instead of
  // throwing its own error.
  if (!fs::is_regular_file(a.file_path, ec)) throw Error(fmt::format("{} 不是有效的文件", a.file_path));
  auto size = fs::file_size(a.file_path, ec);
  if (ec) throw Error(ec.message());
  std::string name = fs::path(a.file_path).filename().string();
  // The name is sent to the platform as text, so one that is not valid UTF-8 is replaced by
  // `file`. The bytes are still read from the original path.
  if (name.empty() || !util::is_valid_utf8(name)) name = "file";
  const std::string sha = resolve_commit_sha(c, a.sha1);
  api::CommitAssetUploadUrlBody body;
  body.asset_name = name;
  body.size = static_cast<std::int64_t>(size);
  auto grant = api::commit_asset_upload_url(c, c.repo, sha, body);
  upload_commit_attachment(c, grant.upload_url.value_or(""), grant.verify_url.value_or(""), a.file_path);
  // Shows the name that was sent, which may be the fallback, and the reference as typed.
  ctx.err().print("✓ 文件 {} 已上传到 Commit {}\n", name, a.sha1);
}

}  // namespace

// The id `file_path` appears to users as --file or -f; both options are mandatory.
Command upload_command() {
  return Cmd<UploadArgs>("upload", run)
      .about_("上传文件到指定 Commit")
      .arg(&UploadArgs::sha1, opt("sha1", "SHA1", kShaHelp).required_())
      .arg(
          &UploadArgs::file_path,
          opt("file_path", "file", "FILE_PATH", "要上传的文件路径").short_('f').required_().hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::asset
