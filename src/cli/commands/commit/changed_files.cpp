// quarnctl commit changed-files
#include <optional>
#include <string>

#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/client/special.h"
#include "api/ops/commits.h"
#include "cli/commands/commit/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct ChangedFilesArgs {
  std::string target;
  // A file, a directory, or absent for a generated name in the current directory.
  std::optional<std::string> output;
};

// None stands both for a body that is no known archive and for a file suffix that promises no
// format.
enum class ArchiveKind { None, Gzip, Zip };

// Judges by the leading bytes alone. The length is tested first, so an empty or very short body is
// None and nothing is read past its end.
ArchiveKind detect_archive_kind(std::string_view b) {
  if (b.size() >= 2 && b[0] == '\x1f' && b[1] == '\x8b') return ArchiveKind::Gzip;
  // A zip with entries opens with the first of the two signatures, an empty zip with the second.
  if (b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
      ((b[2] == '\x03' && b[3] == '\x04') || (b[2] == '\x05' && b[3] == '\x06')))
    return ArchiveKind::Zip;
  return ArchiveKind::None;
}

// Anything but Gzip maps to zip, so callers rule out None beforehand.
const char* extension(ArchiveKind k) { return k == ArchiveKind::Gzip ? "tar.gz" : "zip"; }

// Only warns, never renames: `-o out.zip` with a gzip body keeps its name. The suffix test is
// case-sensitive and knows two endings, so `.tgz` or `.ZIP` passes silently.
void warn_archive_suffix_mismatch(const Context& ctx, const std::optional<std::string>& output,
                                  const std::filesystem::path& written, ArchiveKind kind) {
  // A generated name already carries the detected format.
  if (!output) return;
  const std::string p = written.string();
  ArchiveKind expected = ArchiveKind::None;
  if (p.ends_with(".zip")) expected = ArchiveKind::Zip;
  else if (p.ends_with(".tar.gz")) expected = ArchiveKind::Gzip;
  if (expected == ArchiveKind::None || expected == kind) return;
  ctx.err().print(fmt::format("⚠ 输出文件后缀表示 {}，但下载内容为 {}：{}（文件仍已保存）\n", extension(expected),
                              extension(kind), p));
}

void run(Context& ctx, const ChangedFilesArgs& a) {
  const auto& client = ctx.client();
  const std::string& repo = client.repo;
  std::string spec;
  bool range = false;
  // Split at the first `..`. `a...b` leaves the head `.b` and `a..b..c` the head `b..c`; both are
  // refused below, as is an empty end.
  if (auto dots = a.target.find(".."); dots != std::string::npos) {
    const std::string base = a.target.substr(0, dots), head = a.target.substr(dots + 2);
    if (base.empty() || head.empty() || head.starts_with(".") || head.find("..") != std::string::npos)
      throw Error(fmt::format("无效比较目标 `{}`：请使用 `BASE..HEAD`，且两端都不能为空", a.target));
    // Both ends become full SHAs, so the request no longer depends on where a branch points.
    const std::string b = resolve_commit_sha(client, repo, base);
    const std::string h = resolve_commit_sha(client, repo, head);
    spec = b + ".." + h;
    range = true;
  } else {
    spec = resolve_commit_sha(client, repo, a.target);
  }
  const std::string url = range ? api::archive_compare_changed_files.url(client, repo, spec)
                                : api::archive_commit_changed_files.url(client, repo, spec);
  api::Response resp;
  try {
    resp = api::send_raw_request(client, "GET", url, {});
  } catch (const std::exception& e) {
    throw Error::wrap(fmt::format("请求变更文件归档失败：{}", url), e);
  }
  // Tested before the status and the format, since a body that broke off could still begin like a
  // valid archive.
  if (resp.body_error) throw Error::wrap("读取变更文件归档响应失败", api::ApiError::network(*resp.body_error));
  if (!resp.is_success())
    throw Error(
        fmt::format("下载变更文件归档失败 (HTTP {})，响应前 200 字节：{}", resp.status, response_preview(resp.body)));
  const ArchiveKind kind = detect_archive_kind(resp.body);
  // A success status does not prove an archive came back; an HTML page, for instance, stops here
  // before anything is written to disk.
  if (kind == ArchiveKind::None)
    throw Error(
        fmt::format("下载变更文件归档失败：响应不是 gzip 或 zip，响应前 200 字节：{}", response_preview(resp.body)));

  // `group/app` gives `app`; a name without a slash is used whole.
  const auto slash = repo.rfind('/');
  const std::string repo_name = slash == std::string::npos ? repo : repo.substr(slash + 1);
  std::string part;
  {
    // Takes up to 12 characters of the target as typed, counted as code points so that a multibyte
    // character is not cut in half.
    std::size_t i = 0, count = 0;
    while (i < a.target.size() && count < 12) {
      util::next_code_point(a.target, i);
      ++count;
    }
    part = a.target.substr(0, i);
  }
  // Separators would turn the name into a path: `feature/login` is cut to `feature/logi` and
  // becomes `feature-logi`, giving `app-feature-logi-changed-files.zip` for a zip from
  // `group/app`.
  for (char& c : part)
    if (c == '/' || c == '\\') c = '-';
  const std::string file_name = fmt::format("{}-{}-changed-files.{}", repo_name, part, extension(kind));
  std::filesystem::path dest;
  std::error_code ec;
  // An existing directory receives the generated name; any other path, also one that does not
  // exist yet, is taken as the file itself.
  if (!a.output) dest = file_name;
  else if (std::filesystem::is_directory(*a.output, ec)) dest = std::filesystem::path(*a.output) / file_name;
  else dest = *a.output;
  if (dest.has_parent_path() && !dest.parent_path().empty()) {
    // Parents that already exist are no error, and ec is set afresh, so nothing left by
    // is_directory reaches the test.
    std::filesystem::create_directories(dest.parent_path(), ec);
    if (ec) throw Error(fmt::format("创建输出目录 {} 失败", dest.parent_path().string()), {ec.message()});
  }
  // Reached only with a complete, recognised archive, so a failed download leaves an existing file
  // as it was.
  util::write_file_staged(dest, resp.body, {.at_link = util::AtLink::Replace, .durable = true});
  warn_archive_suffix_mismatch(ctx, a.output, dest, kind);
  if (ctx.json()) {
    json::Object o;
    o.push_back("bytes", json::Value(static_cast<std::int64_t>(resp.body.size())));
    o.push_back("format", json::Value(std::string(extension(kind))));
    o.push_back("path", json::Value(dest.string()));
    // Holds the resolved SHAs, whereas the file name is built from the target as typed.
    o.push_back("target", json::Value(spec));
    core::print_json(ctx, json::Value(std::move(o)));
    return;
  }
  ctx.err().print(fmt::format("✓ 已下载变更文件归档 {} ({})\n", dest.string(),
                              core::format_size(static_cast<std::int64_t>(resp.body.size()))));
}

}  // namespace

Command changed_files_command() {
  return Cmd<ChangedFilesArgs>("changed-files", run)
      .about_("下载 commit 或两个 ref 之间的变更文件归档")
      .arg(&ChangedFilesArgs::target,
           pos("target", "COMMIT|BASE..HEAD", "commit 引用或 `BASE..HEAD`（支持短 SHA / 分支 / tag）").required_())
      .arg(&ChangedFilesArgs::output,
           opt("output", "PATH", "保存路径（文件或目录，默认写入当前目录）").short_('o').hint_(ValueHint::AnyPath));
}

}  // namespace quarn::cli::commit
