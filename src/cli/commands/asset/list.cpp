// quarnctl asset list
#include <string>

#include "api/ops/git.h"
#include "cli/commands/asset/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct ListArgs {
  std::string sha;
};

// The API is asked with the resolved SHA, but the note for an empty list repeats the reference the
// user typed.
void run(Context& ctx, const ListArgs& a) {
  const auto& c = ctx.client();
  const std::string sha = resolve_commit_sha(c, a.sha);
  auto assets = api::list_commit_assets(c, c.repo, sha);
  print_list<api::CommitAsset>(
      ctx, assets,
      {.columns = {tui::table_column("ID", 20), tui::table_column("NAME", 30), tui::table_column("SIZE", 10),
                   tui::table_column("DOWNLOADS", 10), tui::table_column("CREATED", 25)},
       .row =
           [](const api::CommitAsset& x) {
             // The cells must follow the order of the five columns above. The record's fields are
             // optional, so a missing size or download count is shown as zero instead of failing
             // the row.
             return std::vector<std::string>{
                 x.id.value_or(""), x.name.value_or(""), core::format_size(x.size_in_byte.value_or(0)),
                 std::to_string(x.download_count.value_or(0)), core::format_timestamp(x.created_at.value_or(""))};
           },
       .empty_note = fmt::format("Commit {} 下没有附件\n", a.sha)});
}

}  // namespace

// The help's field list comes from the CommitAsset type itself, so it needs no separate list of
// names here.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出指定 Commit 的附件")
      .after_help_(fields_of<api::CommitAsset>())
      .arg(&ListArgs::sha, pos("sha", "SHA", kShaHelp).required_());
}

}  // namespace quarn::cli::asset
