// quarnctl repo file list
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::file {
namespace {

using namespace defs;

// Shows what a repository holds at a path, or at its root when no path is given, optionally at a
// chosen ref. A single API result covers both files and directories, and the presence of its entry
// list decides the layout. JSON mode prints that result before the choice is made; otherwise a
// file gives labelled metadata and a directory gives a table.
struct ListArgs {
  std::optional<std::string> path;
  std::optional<std::string> ref;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  // The repository comes from the context alone, because the positional argument here is the path.
  const std::string repo = ctx.repo();
  api::GetContentQuery q;
  // An unset ref is passed on unset, which leaves the default branch to apply.
  q.ref = a.ref;
  // An empty PATH still names a path (the root with a trailing "/").
  auto content = a.path ? api::get_content(client, repo, *a.path, q) : api::get_root_content(client, repo, q);
  if (ctx.json()) {
    core::print_json(ctx, content);
    return;
  }
  // `entries` alone tells a directory from a file; `type` is only shown.
  if (!content.entries) {
    std::string out = label_line(ctx.out(), 10, "Type", text_or(content.type));
    out += label_line(ctx.out(), 10, "Path", text_or(content.path));
    out += label_line(ctx.out(), 10, "Name", text_or(content.name));
    out += label_line(ctx.out(), 10, "Size", num_or_0(content.size) + " bytes");
    out += label_line(ctx.out(), 10, "SHA", text_or(content.sha));
    // Encoding and the LFS link get a line only when the result has them, so an ordinary file
    // shows no blank labels.
    if (content.encoding) out += label_line(ctx.out(), 10, "Encoding", *content.encoding);
    if (content.lfs_download_url) out += label_line(ctx.out(), 10, "LFS URL", *content.lfs_download_url);
    ctx.out().print(out);
    ctx.err().print(std::string_view("文件内容请用 `repo file raw {ref}/{path}`\n"));  // braces as they stand
    return;
  }
  // Entries that are present but empty mean an empty directory, not a file. The notice goes to the
  // error stream, leaving standard output empty for scripts.
  if (content.entries->empty()) {
    ctx.err().print("目录为空\n");
    return;
  }
  tui::Table table({tui::table_column("TYPE", 10), tui::table_column("NAME", 32), tui::table_column("SHA", 12)});
  // Rows keep the order of the result. The SHA is cut to 8 characters to suit its narrow column;
  // JSON mode does not go through this cut.
  for (const auto& e : *content.entries)
    tui::table_add_row(table, {text_or(e.type), text_or(e.name), char_prefix(text_or(e.sha), 8)});
  print_table(ctx, table);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出仓库目录内容（或单个文件 meta）")
      .alias("ls")
      .after_help_(sections({{"顶层",
                              {"content", "encoding", "entries", "lfs_download_url", "lfs_oid", "lfs_size", "name",
                               "path", "sha", "size", "type"}},
                             {"entries[]", {"name", "path", "sha", "type"}}}))
      .arg(&ListArgs::path, pos("path", "PATH", "文件 / 目录路径（不传表示仓库根目录）"))
      .arg(&ListArgs::ref, opt("ref", "REF", "Ref（分支名 / commit sha / tag 名，缺省走默认分支）").short_('r'));
}

}  // namespace quarn::cli::repo::file
