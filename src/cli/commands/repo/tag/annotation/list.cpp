// quarnctl repo tag annotation list
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag::annotation {
namespace {

using namespace defs;

// Lists the annotations of one tag. run fetches them for the current repository and hands the
// records to print_list together with the columns, a function that turns a record into a row, and
// the note for an empty list. It makes no JSON check of its own.
struct ListArgs {
  std::string tag;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto annotations = api::list_tag_annotations(client, repo, a.tag);
  print_list<api::TagAnnotation>(ctx, annotations,
                                 {.columns = {tui::table_column("KEY", 30), tui::table_column("VALUE", 50)},
                                  .row =
                                      [](const api::TagAnnotation& t) {
                                        // Key and value are both optional in the record. A missing
                                        // one becomes an empty cell, so the row still has two
                                        // cells for the two columns.
                                        return std::vector<std::string>{t.key.value_or(""), t.value.value_or("")};
                                      },
                                  .empty_note = fmt::format("Tag {} 下没有 annotations\n", a.tag)});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出指定 tag 的 annotations")
      .after_help_(fields_of<api::TagAnnotation>())
      .arg(&ListArgs::tag, tag_pos());
}

}  // namespace quarn::cli::repo::tag::annotation
