// quarnctl repo tag list
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag {
namespace {

using namespace defs;

// Lists one page of the current repository's tags. run copies the page number and size into a
// query, fetches that page and hands the records to print_list with the columns and a row
// function; it does not go on to later pages.
struct ListArgs {
  // The option in list_command names the same default of 100 again; change the two together.
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::ListTagsQuery q;
  // Page 2 with a limit of 50 asks for the second group of 50 tags.
  q.page = a.page;
  q.page_size = a.limit;
  auto tags = api::list_tags(client, repo, q);
  print_list<api::ApiTag>(
      ctx, tags,
      {.columns = {tui::table_column("NAME", 30), tui::table_column("TYPE", 8), tui::table_column("TARGET", 16)},
       .row =
           [](const api::ApiTag& t) {
             // Cuts the target to 12 characters, so a 40-digit commit hash fits the 16-wide
             // column.
             return std::vector<std::string>{t.name.value_or(""), t.target_type.value_or(""),
                                             char_prefix(t.target.value_or(""), 12)};
           },
       .empty_note = "没有找到 tag\n"});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出 tag")
      .alias("ls")
      .after_help_(fields_of<api::ApiTag>())
      .arg(&ListArgs::limit,
           i64_opt("limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
      .arg(&ListArgs::page, page_opt());
}

}  // namespace quarn::cli::repo::tag
