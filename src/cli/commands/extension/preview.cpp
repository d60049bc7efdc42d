// quarnctl extension preview
#include <string>
#include "api/client/special.h"
#include "cli/extension/source.h"
#include "cli/kit/kit.h"
#include "skills/source.h"
#include "util/error.h"

#include "cli/commands/extension/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct PreviewArgs {
  std::string repo;
  // The same default is declared on the option below; keep the two equal.
  std::string file = "README.md";
};

// File text goes to stdout and the progress lines to stderr, so a redirected preview holds only
// the content.
void run(Context& ctx, const PreviewArgs& a) {
  std::string repo_arg = a.repo;
  std::optional<std::string> ref;
  if (auto at = a.repo.find('@');
      at != std::string::npos && at > 0 && at + 1 < a.repo.size() && a.repo.find('/', at + 1) == std::string::npos) {
    repo_arg = a.repo.substr(0, at);
    ref = a.repo.substr(at + 1);
  }
  auto src = parse_extension_source(repo_arg, ctx.domain());
  std::string slug = format_repo_slug(src);
  // The argument as typed, less any credentials of its address.
  std::string shown_arg = a.repo;
  if (auto scheme = shown_arg.find("://"); scheme != std::string::npos) {
    auto host_end = shown_arg.find('/', scheme + 3);
    auto at = shown_arg.rfind('@', host_end);
    if (at != std::string::npos && at > scheme) shown_arg.erase(scheme + 3, at - scheme - 2);
  }
  ctx.err().print("📦 source: {} (host={}, repo={})\n", shown_arg, src.host, slug);
  const auto& client = ctx.client();
  // Without a typed ref, one is chosen for the repository; the resolved value is used in the path
  // and the messages.
  std::string resolved = skills::resolve_skill_ref(client, slug, ref);
  ctx.err().print("🔖 ref:    {}\n📄 path:   {}\n", resolved, a.file);
  std::string text;
  try {
    text = api::get_raw_file(client, slug, resolved + "/" + a.file);
  } catch (const api::ApiError& e) {
    throw Error::wrap(
        fmt::format("拉 '{}' 失败：{} (ref={})\n\n提示：\n  - 文件路径是否正确？默认拿 README.md，可用 --file "
                    "指定别的（如 manifest.toml）\n  - ref 是否存在？默认走 latest release tag → 默认分支",
                    a.file, slug, resolved),
        e);
  }
  ctx.err().print("─── {} ({} bytes) ───\n\n", a.file, text.size());
  // Flushed first so that the header appears above the text on a shared terminal.
  ctx.err().flush();
  ctx.out().print(text);
  // Ends the output with a newline, even for an empty file; the byte count above leaves it out.
  if (text.empty() || text.back() != '\n') ctx.out().print("\n");
}

}  // namespace

Command preview_command() {
  return Cmd<PreviewArgs>("preview", run)
      .about_("不安装，仅预览 extension 仓库的 README.md（或指定文件）")
      .long_about_("不安装，仅预览 extension 仓库的 README.md（或 --file 指定其它文件）")
      .arg(&PreviewArgs::repo, pos("repo", "REPO", repo_help() + "；支持 `@<ref>` 后缀锁定 ref").required_())
      .arg(&PreviewArgs::file,
           opt("file", "PATH", "要预览的文件路径（默认 `README.md`），相对仓库根").default_("README.md"));
}

}  // namespace quarn::cli::extension
