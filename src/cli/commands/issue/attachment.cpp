/*
 * Takes local files from a typed path to a link that can be put in an issue or comment.
 * prepare_issue_attachments checks and classifies every path before anything is sent, and its
 * records supply the body of a grant request through upload_url_body_for. Grants and files are
 * then joined into UploadPair values, by pair_asset_group when the grants come as one batch, and
 * upload_all streams them through upload_attachment_file. Concurrent uploads share one abandon
 * flag and one slot for the first error. Messages about storage show the address with its query
 * and fragment cut off.
 */
#include "cli/commands/issue/attachment.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "api/client/reason_phrase.h"
#include "api/client/special.h"
#include "cli/kit/upload_body.h"
#include "util/concurrent.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::issue {

namespace {

std::string os_text(int err) { return std::system_category().message(err); }

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The text with every occurrence of `secret` replaced by `shown`.
std::string scrub(std::string text, std::string_view secret, std::string_view shown) {
  // An empty search text matches at every position, so the loop below would go on replacing and
  // never end.
  if (secret.empty()) return text;
  // The search resumes after the inserted text. When the address has no query, `secret` and
  // `shown` are equal, and searching from p again would find the same match forever.
  for (std::size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p + shown.size()))
    text.replace(p, secret.size(), shown);
  return text;
}

bool http_or_https(std::string_view url) {
  const std::string head = lower_ascii(url.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

// Closes the descriptor on every way out of the scope, exceptions included. It must not be copied,
// because each copy would close the same descriptor; -1 means there is nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The views returned point at string literals, so they stay valid after file_name is gone. Only
// the name decides; the file's content is not read.
ContentKind content_kind_for(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // Stays empty when no usable extension is found, which matches no case below and falls through
  // to application/octet-stream. `a.tar.gz` yields `gz`, `.png` yields nothing, and `photo.JPG`
  // yields `jpg`.
  std::string ext;
  // No dot, or a name whose only dot leads it: no extension.
  if (dot != std::string_view::npos && dot != 0) {
    std::string_view e = file_name.substr(dot + 1);
    if (util::is_valid_utf8(e)) ext = lower_ascii(e);
  }
  if (ext == "jpg" || ext == "jpeg") return {"image/jpeg", true};
  if (ext == "png") return {"image/png", true};
  if (ext == "gif") return {"image/gif", true};
  if (ext == "webp") return {"image/webp", true};
  if (ext == "bmp") return {"image/bmp", true};
  if (ext == "svg") return {"image/svg+xml", true};
  if (ext == "pdf") return {"application/pdf", false};
  if (ext == "txt") return {"text/plain", false};
  if (ext == "md" || ext == "markdown") return {"text/markdown", false};
  if (ext == "json") return {"application/json", false};
  if (ext == "zip") return {"application/zip", false};
  if (ext == "tar") return {"application/x-tar", false};
  if (ext == "gz") return {"application/gzip", false};
  return {"application/octet-stream", false};
}

// The result has one entry per path, in the same order and with duplicates kept. Nothing is
// uploaded here, so a bad path late in the list stops the command before any earlier file has been
// sent.
std::vector<PreparedAttachment> prepare_issue_attachments(const std::vector<std::string>& paths) {
  std::vector<PreparedAttachment> out;
  out.reserve(paths.size());
  for (const auto& p : paths) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) throw Error(fmt::format("无法读取文件元数据: {}", p), {os_text(errno)});
    // Directories, pipes and devices are refused because the upload needs a length known in
    // advance.
    if (!S_ISREG(st.st_mode)) throw Error(fmt::format("不是文件: {}", p));
    if (st.st_size == 0) throw Error(fmt::format("空文件不允许上传: {}", p));
    // A view into p that is narrowed to the last component: `shots/a.PNG` gives `a.PNG`, which is
    // then classified as image/png. The text is copied into the record below, while path keeps the
    // full spelling for opening the file later.
    std::string_view name = p;
    while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name == "/" || !util::is_valid_utf8(name))
      throw Error(fmt::format("无效文件名: {}", p));
    const auto kind = content_kind_for(name);
    out.push_back(
        {p, std::string(name), std::string(kind.content_type), static_cast<std::int64_t>(st.st_size), kind.is_image});
  }
  return out;
}

api::AssetUploadUrlBody upload_url_body_for(const PreparedAttachment& a) {
  return api::AssetUploadUrlBody{.content_type = a.content_type, .name = a.name, .size = a.size};
}

// Cuts at whichever of `?` and `#` comes first, so `host/key?sig=1#top` becomes `host/key`; text
// with neither is returned whole.
std::string url_without_query(std::string_view url) {
  const auto cut = url.find_first_of("?#");
  return std::string(cut == std::string_view::npos ? url : url.substr(0, cut));
}

// Both grant fields are checked before the file is opened, so a grant without a link fails before
// bytes are sent. Each failure is thrown as Error, and messages that could quote the storage
// address pass through scrub.
std::string upload_attachment_file(const core::Context& ctx, const api::HttpClient& http,
                                   const api::IssueAssetUploadURL& grant, const PreparedAttachment& a,
                                   const std::atomic<bool>* abandon) {
  if (!grant.upload_url || grant.upload_url->empty()) throw Error(fmt::format("upload_url 为空: {}", a.name));
  if (!grant.asset_link || grant.asset_link->empty()) throw Error(fmt::format("asset_link 为空: {}", a.name));
  const std::string& url = *grant.upload_url;
  const std::string shown = url_without_query(url);
  // Anything but http(s) (file:, ftp:, ...) would let a grant read or send
  // elsewhere what the user never meant to upload.
  if (!http_or_https(url)) throw Error(fmt::format("upload_url 不是 http/https 地址: {}", a.name));
  ctx.err().print(fmt::format("⬆ 上传 {} ({} bytes) ...\n", a.name, a.size));

  Fd f;
  f.fd = ::open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) throw Error(fmt::format("无法读取文件: {}", a.path), {os_text(errno)});
  struct stat st {};
  // The size is taken again from the open descriptor, because the file may have changed since it
  // was prepared. Content-Length and the streamed length both come from this one value and so
  // agree with each other.
  if (::fstat(f.fd, &st) != 0) throw Error(os_text(errno));
  const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);

  api::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers = {{"Content-Type", a.content_type}, {"Content-Length", std::to_string(length)}};
  // The request reads from f.fd while it is being sent, so f has to outlive the send call; it
  // closes only when the function returns or throws.
  transfer::stream_body_from(req, f.fd, length, {}, {.path = a.path, .abandon = abandon});
  api::Response resp;
  try {
    resp = http.send(req);
  } catch (const api::TransportError& e) {
    // Transport errors can quote the full request address, signature included, so the message and
    // every cause are scrubbed before being joined into one line.
    std::string cause = scrub(e.message(), url, shown);
    for (const auto& c : e.causes()) cause += ": " + scrub(c, url, shown);
    throw Error(fmt::format("PUT 失败: {}", shown), {cause});
  } catch (const Error& e) {
    // The file reader's own failure (or the abandon signal).
    throw Error(e.message(), e.causes());
  }
  // The result is the address to show to readers, not the signed one the bytes were sent to.
  if (resp.is_success()) return *grant.asset_link;
  std::string phrase(api::reason_phrase(resp.status));
  // A status without a known phrase is shown as the bare number, so there is no trailing space
  // after it.
  const std::string status = phrase.empty() ? std::to_string(resp.status) : fmt::format("{} {}", resp.status, phrase);
  throw Error(fmt::format("OSS 返回 {}：{}", status, scrub(resp.text(), url, shown)));
}

std::vector<std::string> upload_all(const core::Context& ctx, const api::HttpClient& http,
                                    const std::vector<UploadPair>& pairs, std::size_t bound) {
  // Set once by the first failing upload and read by the others, both before they start and,
  // through the pointer passed down, while they stream.
  std::atomic<bool> abandon{false};
  std::mutex mu;
  std::optional<Error> first;
  std::vector<std::size_t> idx(pairs.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // The work items are indexes, so the workers read pairs by reference instead of copying it;
  // pairs must therefore outlive the call. A bound of 0 is raised to 1 so that there is always a
  // worker.
  auto results = util::map_concurrent(std::move(idx), bound == 0 ? 1 : bound, [&](std::size_t i) -> std::string {
    // Uploads still waiting when another fails end here without opening their file. This throw
    // lies outside the try, so it is never recorded as the first error.
    if (abandon.load()) throw Error("上传已取消");
    try {
      return upload_attachment_file(ctx, http, pairs[i].grant, pairs[i].attachment, &abandon);
    } catch (const Error& e) {
      std::lock_guard lock(mu);
      // Only the first error is kept. Uploads cut short by the flag throw too, but first is
      // already filled by then, so the real cause is not overwritten by its consequences.
      if (!first) {
        first = e;
        abandon.store(true);
      }
      throw;
    }
  });
  // This has to come before the results are walked: an earlier pair may hold only the cancellation
  // error while a later one failed for the real reason.
  if (first) throw *first;
  std::vector<std::string> links;
  links.reserve(results.size());
  for (auto& r : results) {
    // Reached by exceptions that are not Error, since the catch above records no others.
    if (!r) std::rethrow_exception(r.error());
    links.push_back(std::move(*r));
  }
  return links;
}

// Two images and one file give the order image 0, image 1, file 0, and upload_all returns its
// links in that same order.
std::vector<UploadPair> pair_asset_group(const api::AssetGroup& group, const std::vector<PreparedAttachment>& images,
                                         const std::vector<PreparedAttachment>& files) {
  std::vector<UploadPair> pairs;
  auto add = [&](const std::optional<std::vector<api::IssueAssetUploadURL>>& grants,
                 const std::vector<PreparedAttachment>& items, std::string_view key, std::string_view what) {
    if (!grants) return;
    // Position is all that ties a grant to its file here, so differing counts are refused rather
    // than risk giving a file another one's link.
    if (grants->size() != items.size())
      throw Error(fmt::format("{} 数量({})与请求{}数({})不一致，无法配对", key, grants->size(), what, items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) pairs.push_back({items[i], (*grants)[i]});
  };
  add(group.image_upload_urls, images, "image_upload_urls", "图片");
  add(group.file_upload_urls, files, "file_upload_urls", "文件");
  return pairs;
}

}  // namespace quarn::cli::issue
