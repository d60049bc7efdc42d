// quarnctl group logo
#include <string>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/client/reason_phrase.h"
#include "api/client/special.h"
#include "api/client/url_display.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::group {
namespace {

using namespace defs;

struct LogoArgs {
  std::string group;
  std::string path;
};

// Shown only when the platform's error text contains "bill authorization scope"; append_error_hint
// makes that test in run.
constexpr const char* kScopeHint =
    "提示: Logo 上传仅支持「组织」级别。请确认参数是组织路径（如 `halm` 或 `halm/quarnctl`），\n"
    "      而非用户仓库路径（如 `<user>/<repo>`）";

// `text` with every query value of `url` (raw and percent-decoded) blotted
// out, so that an echo of the signature by the storage server is not shown.
std::string without_secrets(std::string text, std::string_view url) {
  // Without a query there is nothing to hide. A fragment after "#" is cut off so that it does not
  // become part of the last value.
  const auto q = url.find('?');
  if (q == std::string_view::npos) return text;
  std::string_view query = url.substr(q + 1);
  query = query.substr(0, query.find('#'));
  auto decode = [](std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // An escape needs two hex digits after the "%", so "%2F" becomes "/" while a cut-off "%2" at
      // the end is copied as it stands. This test also keeps std::stoi from throwing on text that
      // is not hex.
      if (v[i] == '%' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
        out += static_cast<char>(std::stoi(std::string(v.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += v[i] == '+' ? ' ' : v[i];
      }
    }
    return out;
  };
  auto blot = [&](const std::string& secret) {
    // Values under four bytes stay, because blotting out something like "1" would garble ordinary
    // text.
    if (secret.size() < 4) return;
    // The search resumes three bytes on, just past the "***" it wrote, so the replacement is never
    // scanned again and the loop ends even for a value made of asterisks.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  };
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    // Removes the pair and its "&"; the last pair has none, hence the min. For "a=1&b=2" the first
    // round removes 4 bytes and leaves "b=2", the second removes the remaining 3.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view value = pair.substr(eq + 1);
    // A server may echo the value as sent or after decoding it, so both forms are searched for.
    blot(std::string(value));
    blot(decode(value));
  }
  return text;
}

// The operating system's text of an I/O failure.
std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// At most the first 200 bytes, cut back to a whole UTF-8 character.
std::string head_of(const std::string& body) {
  if (body.size() <= 200) return body;
  // The body is longer than 200 bytes here, so body[200] exists. Bytes of the form 10xxxxxx
  // continue a character; if one starts at byte 199 and runs to 201, end moves from 200 to 199 and
  // that character is dropped whole.
  std::size_t end = 200;
  while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
  return body.substr(0, end);
}

// The placeholder fills in for a status without a known phrase, so the message never ends in a
// bare number.
std::string status_text(std::uint16_t status) {
  const std::string_view reason = api::reason_phrase(status);
  return fmt::format("{} {}", status, reason.empty() ? std::string_view("<unknown status code>") : reason);
}

// Works in two steps: the platform is told the file's name and size and returns an address, then
// the file is sent there with PUT. The local checks come first, so a bad path costs no request.
void run(Context& ctx, const LogoArgs& a) {
  const std::filesystem::path path(a.path);
  std::error_code ec;
  // With an error_code this call does not throw; a missing path or a directory yields false and
  // gets the same message.
  if (!std::filesystem::is_regular_file(path, ec)) throw Error(fmt::format("{} 不是有效的文件", a.path));
  const std::uintmax_t raw_size = std::filesystem::file_size(path, ec);
  if (ec) throw Error(os_error_text(ec.value()));
  // The announced size is a signed 64-bit number, so this test must precede the cast below.
  if (raw_size > static_cast<std::uintmax_t>(INT64_MAX)) throw Error("Logo 文件过大，超过可上传的大小表示范围");
  const auto size = static_cast<std::int64_t>(raw_size);
  const std::string name = util::repair_utf8(path.filename().string());

  const auto& client = ctx.client();
  api::UploadAssetsResponse target;
  try {
    target = api::request_group_logo_upload(client, a.group,
                                            api::LogoUploadBody{.ext = std::nullopt, .name = name, .size = size});
  } catch (const api::ApiError& e) {
    throw Error::wrap(fmt::format("申请 {} 的 Logo 上传 URL 失败", a.group),
                      append_error_hint(e, "bill authorization scope", kScopeHint));
  }
  // Covers both an absent and an empty address, and makes the dereference on the next line valid.
  if (!target.upload_url || target.upload_url->empty()) throw Error("QUARN 未返回 upload_url，无法继续上传");
  const std::string& url = *target.upload_url;
  // The file goes to the address as given, so only a web address is accepted.
  if (!(url.starts_with("https://") || url.starts_with("http://")))
    throw Error("QUARN 返回的 upload_url 不是 http/https 地址，无法继续上传");

  std::ifstream file(path, std::ios::binary);
  if (!file) throw Error(os_error_text(errno));
  // Counts the bytes still to be sent. The reader below holds references to this counter and to
  // file, so both must live until send_request returns.
  std::uint64_t left = raw_size;
  api::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers = {{"Content-Type", "application/octet-stream"}};
  req.body_length = raw_size;
  // Streamed from disk; never more than the announced length.
  req.body_reader = [&](char* buf, std::size_t max) -> std::size_t {
    // With 10 bytes left and a buffer of 8, the calls return 8, then 2, then 0. The minimum is
    // taken in 64 bits, before the cast to size_t.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(max, left));
    if (want == 0) return 0;
    file.read(buf, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0 && file.bad()) throw Error(fmt::format("读取 {} 失败", a.path));
    left -= got;
    return got;
  };
  api::Response resp;
  try {
    resp = api::send_request(client.raw_client, req);
  } catch (const api::ApiError& e) {
    std::vector<std::string> causes;
    // A transport failure is reported as its kind and, if there is any, its detail; other errors
    // give their whole chain as one cause. The texts that may repeat the address pass through
    // without_secrets.
    if (const auto& t = e.transport()) {
      causes.push_back(std::string(api::transport_kind_text(t->kind())));
      if (!t->detail().empty()) causes.push_back(without_secrets(t->detail(), url));
    } else {
      causes.push_back(without_secrets(e.chain(), url));
    }
    throw Error(fmt::format("PUT 上传 Logo 到 {} 失败", api::redact_url(url)), std::move(causes));
  }
  // A returned response may still carry a failing status, so the success line waits for this test.
  if (!resp.is_success())
    throw Error(fmt::format("Logo 上传失败 (HTTP {}): {}", status_text(resp.status),
                            without_secrets(head_of(resp.text()), url)));
  ctx.err().print(fmt::format("✓ 已上传 Logo `{}` 到组织 {}（{} bytes）\n", name, a.group, size));
}

}  // namespace

Command logo_command() {
  return Cmd<LogoArgs>("logo", run)
      .section_("manage", 6)
      .about_("更新组织 Logo（alias `update-logo`）")
      .alias("update-logo")
      .arg(&LogoArgs::group, group_pos())
      .arg(&LogoArgs::path, pos("path", "PATH", "Logo 文件路径").required_().hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::group
