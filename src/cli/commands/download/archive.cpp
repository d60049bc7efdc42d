// quarnctl download archive
#include <optional>
#include <string>

#include <filesystem>

#include <fmt/format.h>

#include "api/ops/transfer_downloads.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/http_send.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::download {
namespace {

using namespace defs;

// Defaults to HEAD, so the archive of the default branch is fetched when no ref is given. The two
// optionals keep "not given" apart from an empty string, and run branches on that.
struct ArchiveArgs {
  std::string git_ref = "HEAD";
  std::optional<std::string> subpath;
  std::optional<std::string> output;
};

namespace fs = std::filesystem;

enum class Kind { Unknown, Gzip, Zip };

// Looks at the leading bytes only and checks the size before each index, so an empty or short
// buffer gives Unknown. Gzip is settled by two bytes, zip needs four: PK 3 4 starts a zip with
// entries, PK 5 6 is an empty zip.
Kind detect_archive_kind(std::string_view b) {
  if (b.size() >= 2 && b[0] == '\x1f' && b[1] == '\x8b') return Kind::Gzip;
  if (b.size() >= 4 && b[0] == 'P' && b[1] == 'K' && ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6)))
    return Kind::Zip;
  return Kind::Unknown;
}

const char* kind_text(Kind k) { return k == Kind::Zip ? "zip" : "tar.gz"; }

// Joins the last segment of the repository name and the first 12 characters of the ref:
// "team/tools" at "0123456789abcdef" gives "tools-0123456789ab.tar.gz". A name without a slash is
// used whole.
std::string default_archive_name(const std::string& repo, const std::string& ref) {
  auto slash = repo.rfind('/');
  std::string tail = slash == std::string::npos ? repo : repo.substr(slash + 1);
  std::string shortref;
  std::size_t chars = 0;
  // Counts characters, not bytes, so a multi-byte UTF-8 character is never cut in half: twelve
  // three-byte characters keep all 36 bytes. The lead byte gives the length, and substr stops at
  // the end of the ref if the last sequence is incomplete.
  for (std::size_t i = 0; i < ref.size() && chars < 12;) {
    std::size_t len = 1;
    unsigned char ch = static_cast<unsigned char>(ref[i]);
    if (ch >= 0xF0) len = 4;
    else if (ch >= 0xE0) len = 3;
    else if (ch >= 0xC0) len = 2;
    shortref += ref.substr(i, len);
    i += len;
    ++chars;
  }
  return fmt::format("{}-{}.tar.gz", tail, shortref);
}

// Only ".zip" and ".tar.gz" state an expectation; with another suffix, ".tgz" included, want stays
// empty and nothing is printed. For "x.tar.gz" the extension is ".gz", so the stem's own extension
// has to be ".tar" too.
void warn_archive_suffix_mismatch(Context& ctx, const fs::path& path, Kind got) {
  const fs::path name = path.filename();
  std::optional<Kind> want;
  if (name.extension() == ".zip") want = Kind::Zip;
  else if (name.extension() == ".gz" && name.stem().extension() == ".tar") want = Kind::Gzip;
  if (want && *want != got)
    ctx.err().print("⚠ 输出文件后缀表示 {}，但下载内容为 {}：{}（文件仍已保存）\n", kind_text(*want), kind_text(got),
                    path.string());
}

// Ends the transfer once the first bytes show the body is no archive.
struct NotAnArchive {};
// A failure of the local file inside the transfer: reported as the file's
// ("写文件 … 失败"), not as one of the request.
struct WriteFailed {
  Error error;
};

void run(Context& ctx, const ArchiveArgs& a) {
  const auto& c = ctx.client();
  std::string archive_path = a.git_ref;
  if (a.subpath) {
    // Leading slashes go so that the join has exactly one: HEAD with "/docs" becomes "HEAD/docs".
    std::string_view sub = *a.subpath;
    while (sub.starts_with('/')) sub.remove_prefix(1);
    archive_path = fmt::format("{}/{}", a.git_ref, sub);
  }
  const std::string url = api::get_archive.url(c, c.repo, archive_path);
  fs::path out;
  std::error_code ec;
  // An existing directory receives the default name inside it. The error_code overload makes a
  // path that does not exist count as a file name instead of throwing.
  if (a.output && fs::is_directory(*a.output, ec)) out = fs::path(*a.output) / default_archive_name(c.repo, a.git_ref);
  else if (a.output) out = *a.output;
  else out = default_archive_name(c.repo, a.git_ref);
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);  // a failure shows in the write

  api::Request req;
  req.url = url;
  transfer::add_auth(req.headers, c, url, false);
  // Streamed: the first bytes decide whether anything is written at all; the
  // file appears only when complete.
  std::string pending;  // the first bytes, until they tell the kind
  std::optional<Kind> kind;
  std::optional<util::StagedFile> staged;
  api::BodySink sink;
  // Only a successful body reaches the sink; the text of an error answer is read from resp after
  // the send.
  sink.accept = [](const api::Response& h) { return h.is_success(); };
  sink.write = [&](std::string_view chunk) {
    try {
      // Once kind is set, staged holds a file and pending has been written to it, so later chunks
      // go straight through.
      if (kind) {
        staged->write(chunk);
        return;
      }
      pending.append(chunk);
      // Chunks may split anywhere, even inside the signature, so bytes gather until the longest
      // signature, four bytes, can be compared.
      if (pending.size() < 4) return;
      Kind k = detect_archive_kind(pending);
      if (k == Kind::Unknown) {
        if (pending.size() < 200) return;  // enough to quote in the error, then stop
        throw NotAnArchive{};
      }
      kind = k;
      // The staged file is opened only after the kind is known, then gets the buffered bytes first
      // so that the order of the body is kept.
      staged.emplace(out, util::StagedOptions{.at_link = util::AtLink::Replace});
      staged->write(pending);
      pending.clear();
    } catch (const Error& e) {
      // Changes the type so that the handler for Error around the send does not report a disk
      // failure as a failed request.
      throw WriteFailed{e};
    }
  };
  api::Response resp;
  bool not_archive = false;
  try {
    resp = transfer::send(c.raw_client, req, &sink);
  } catch (const NotAnArchive&) {
    // The send was left by an exception, so resp was never assigned; the flag keeps its status
    // from being checked below.
    not_archive = true;
  } catch (const WriteFailed& w) {
    throw w.error;
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("请求 archive URL 失败：{}", transfer::redact_url(url)), e);
  }
  if (!not_archive && !resp.is_success())
    throw Error(fmt::format("下载 archive 失败 (HTTP {}): {}", resp.status, resp.text()));
  // Also reached by an unrecognised body of 4 to 199 bytes, which ended before the limit; it stays
  // Unknown here and falls through to the error.
  if (!not_archive && !kind) {
    // The whole body was shorter than the four bytes that tell.
    Kind k = detect_archive_kind(pending);
    if (k != Kind::Unknown) {
      kind = k;
      staged.emplace(out, util::StagedOptions{.at_link = util::AtLink::Replace});
      staged->write(pending);
    }
  }
  // pending is cleared only after a recognised kind, so it still holds the start of the body to
  // quote. The cut at 200 bytes may split a character, hence the UTF-8 repair.
  if (!kind) {
    std::string first = pending.substr(0, 200);
    throw Error(fmt::format("下载 archive 失败：响应不是 gzip 或 zip，响应前 200 字节：{}",
                            first.empty() ? std::string("<空响应>") : util::repair_utf8(first)));
  }
  const std::uint64_t bytes = staged->size();
  // Every failure above throws before this point, so only a complete, recognised archive is
  // committed.
  staged->commit();
  if (a.output) warn_archive_suffix_mismatch(ctx, out, *kind);
  ctx.err().print("✓ 已下载 archive {} ({})\n", out.string(), core::format_size(static_cast<std::int64_t>(bytes)));
}

}  // namespace

Command archive_command() {
  return Cmd<ArchiveArgs>("archive", run)
      .about_("下载仓库 archive（tar.gz 打包）")
      .arg(&ArchiveArgs::git_ref,
           pos("git_ref", "REF", "Git ref（分支 / tag / commit，默认仓库默认分支）").default_("HEAD"))
      .arg(&ArchiveArgs::subpath,
           opt("subpath", "path", "PATH", "限制到子路径（如 `src/`、`docs/badge.md`）").short_('p'))
      .arg(&ArchiveArgs::output, opt("output", "FILE", "保存路径（默认 `<repo-tail>-<ref-short>.tar.gz` 写当前目录）")
                                     .short_('o')
                                     .hint_(ValueHint::AnyPath));
}

}  // namespace quarn::cli::download
