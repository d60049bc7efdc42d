// quarnctl extension registry refresh
#include <set>
#include <system_error>

#include <fmt/format.h>

#include <filesystem>
#include "api/ops/releases.h"
#include "api/ops/repositories.h"
#include "cli/commands/extension/registry/index_file.h"
#include "cli/extension/common.h"
#include "cli/extension/registry.h"
#include "cli/extension/source.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/io.h"
#include "util/staged_file.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension::registry {
namespace {

using namespace defs;

// Filled in through the member pointers that refresh_command registers, then handed to run.
struct RefreshArgs {
  std::filesystem::path file;
  bool dry_run = false;
};

// Loads the index, updates its entries in memory from the API, and then prints or writes the whole
// file in one go. Nothing reaches the disk before the loop ends, so an exception that escapes
// earlier leaves the file as it was.
void run(Context& ctx, const RefreshArgs& a) {
  const std::string file = shown(a.file);
  std::string text;
  // The parsed entries and the raw text come from the same read, so the header copied below
  // belongs to the data being rewritten.
  auto reg = read_index_file(a.file, &text);
  // The comment block at the top of the file survives; later comments do not.
  std::string header;
  std::size_t pos = 0;
  // Collects leading lines that are blank or start with '#' after trimming, and stops at the first
  // other line. For "# idx\r\n[[extension]]\n" the first pass adds "# idx\n" and the second breaks
  // at "[[extension]]".
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // Dropping the carriage return gives the copied header plain LF endings even when the input
    // uses CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto t = util::trim_unicode_space(line);
    if (!t.empty() && t.front() != '#') break;
    header += line + "\n";
    // A last line without a newline has been added with one by now. Leaving here keeps npos + 1
    // from wrapping pos to 0 and restarting the scan.
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  const auto& client = ctx.client();
  std::size_t refreshed = 0, failed = 0;
  // The entries are taken by mutable reference, so the assignments below change reg itself, which
  // is what gets serialized afterwards.
  for (auto& e : reg.extension) {
    try {
      // The repository and release lookups have separate try blocks, so an Error from the first
      // does not prevent the second.
      auto repo = api::get_repo(client, e.repo);
      // A missing star_count leaves the stored stars value alone; the release fields below follow
      // the same rule.
      if (repo.star_count) e.stars = static_cast<std::uint64_t>(*repo.star_count);
    } catch (const Error& x) {
      ctx.err().print("⚠ {}: get_by_id 失败：{}\n", e.repo, x.chain());
      ++failed;
    }
    try {
      // When this call throws, both release fields keep the values read from the file, as the
      // assignments come after it.
      auto rel = api::get_latest_release(client, e.repo);
      if (rel.tag_name) e.latest_release = *rel.tag_name;
      if (rel.published_at) e.latest_release_at = *rel.published_at;
    } catch (const Error& x) {
      ctx.err().print("⚠ {}: get_latest_release 失败：{}（可能仓库还没 release）\n", e.repo, x.chain());
    }
    ++refreshed;
    ctx.out().print("✓ refreshed {}\n", e.repo);
  }
  std::string body = write_extension_registry(reg);
  // With a header, an extra newline separates it from the generated body; without one, the file
  // starts directly with the body.
  std::string content = header.empty() ? body : header + "\n" + body;
  // A dry run has made the same API calls as a real one and differs from here on: the full new
  // content goes to standard output and the function returns before the write.
  if (a.dry_run) {
    ctx.out().print("\n--- DRY-RUN: 以下内容将写入 {} ---\n{}\n", file, content);
    return;
  }
  try {
    // The maintainer's own file, rewritten whole through a temporary file; a
    // link at its name is written through (write_atomic), as the index is
    // often kept in a checkout elsewhere.
    util::write_atomic(a.file, content, 0666, false);
  } catch (const Error& x) {
    throw Error("写回文件失败：" + file, {os_cause(x)});
  }
  ctx.out().print(
      "\n✓ refresh 完成 — {} 个 entry 已刷新（{} 个 API 调用失败但已 fallback 保留旧值）\n  文件已写回：{}\n",
      refreshed, failed, file);
}

}  // namespace

// The run passed here is the one in this source's unnamed namespace. That namespace keeps it apart
// from the function of the same name behind the validate command.
Command refresh_command() {
  return Cmd<RefreshArgs>("refresh", run)
      .about_("从 QUARN API 刷新 registry entry 元数据（CI 用）")
      .long_about_("从 QUARN API 刷新 entry 的 stars / `latest_release` / `latest_release_at` 元数据")
      .arg(&RefreshArgs::file, pos("file", "FILE", "待刷新的 extensions.toml 文件路径")
                                   .required_()
                                   .type_(ValueType::Path)
                                   .hint_(ValueHint::FilePath))
      .arg(&RefreshArgs::dry_run, flag("dry-run", "dry-run：将新内容打到 stdout，不写回文件"));
}

}  // namespace quarn::cli::extension::registry
