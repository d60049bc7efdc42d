/*
 * Builds the two commands that list the labels of one issue or pull request from a single handler
 * template. item_labels_command picks the template instance, and that instance's LabelledItem then
 * decides both the API call and the word used in the note.
 */
#include "cli/commands/label/common.h"

#include <fmt/format.h>

#include "api/ops/pulls.h"
#include "api/ops/repo_labels.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/kit.h"

namespace quarn::cli::label {
namespace {

struct ItemLabelsArgs {
  std::int64_t number = 0;
};

// The first page of 100 labels: JSON through --jq, else the names one a
// line, or "{Issue|Pull} #{number} 没有标签" on standard error without any.
template <LabelledItem Item>
void run(Context& ctx, const ItemLabelsArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const api::PageQuery first{.page = 1, .page_size = api::kPageSize};
  // Both calls must yield one common type, since the conditional gives labels a single type for
  // either item.
  const auto labels = Item == LabelledItem::Issue ? api::list_issue_labels(c, repo, a.number, first)
                                                  : api::list_pull_labels(c, repo, a.number, first);
  // Tested before the empty check, so with JSON an item without labels still prints its empty
  // list.
  if (ctx.json()) {
    core::print_json(ctx, labels);
    return;
  }
  if (labels.empty()) {
    ctx.err().print(fmt::format("{} #{} 没有标签\n", Item == LabelledItem::Issue ? "Issue" : "Pull", a.number));
    return;
  }
  std::string out;
  // A label without a name leaves a blank line.
  for (const auto& l : labels) out += l.name.value_or("") + "\n";
  ctx.out().print(out);
}

}  // namespace

// item is a run-time value but run needs it as a template argument, so the conditional chooses
// between two ready instances.
Command item_labels_command(LabelledItem item, Command head, const char* number_help) {
  return Cmd<ItemLabelsArgs>(std::move(head).after_help_(defs::fields_of<api::Label>()),
                             item == LabelledItem::Issue ? run<LabelledItem::Issue> : run<LabelledItem::Pull>)
      .arg(&ItemLabelsArgs::number, number_pos(number_help));
}

}  // namespace quarn::cli::label
