// quarnctl pr list
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/shared/run_together.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Lists pull requests in one of two modes that share a base query. With an author or reviewer
// filter it makes one request and prints that result. Without either it looks up the current user,
// fetches the pull requests they opened and those they review, and merges the two lists into rows
// marked with a relation. Both modes can print JSON instead of a table, but the empty check comes
// first and writes just a message to ctx.err().
struct ListArgs {
  StateFilter state = StateFilter::Open;
  std::optional<std::string> author;
  std::optional<std::string> reviewer;
  std::optional<std::string> label;
  std::optional<std::string> base_ref;
  std::optional<std::string> sort;
  std::int64_t limit = 30;
};

// Points into the opened or review vector of the handler instead of copying the record. Those
// vectors must outlive the rows and must not grow or be reordered while rows exist.
struct Row {
  const api::PullRequest* pull;
  std::string relation;
};

// Yields five cells in the order of the columns shared by both tables: number, title, state,
// labels, updated. The merged table appends the relation as a sixth, so a change here has to be
// matched in both column lists.
std::vector<std::string> cells(const api::PullRequest& p) {
  return {"#" + p.number.value_or(""), p.title.value_or(""), pull_state_label(p), pull_labels_cell(p),
          core::format_relative_time(p.last_acted_at)};
}

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  const std::string state(value_enum_word(a.state));
  api::ListPullsQuery q;
  q.page = 1;
  // One page is requested, with its size capped at 100: a limit of 30 asks for 30, a limit of 250
  // asks for 100.
  q.page_size = std::min<std::int64_t>(a.limit, 100);
  q.state = state;
  q.labels = a.label;
  q.base_ref = a.base_ref;
  q.order_by = a.sort;

  // One filter is enough to enter this mode, and the other is then left unset. The current user is
  // not looked up here.
  if (a.author || a.reviewer) {
    q.authors = a.author;
    q.reviewers = a.reviewer;
    auto list = api::list_pulls(client, client.repo, q);
    if (list.empty()) {
      ctx.err().print("没有找到符合条件的 Pull Request\n");
      return;
    }
    if (ctx.json()) {
      core::print_json(ctx, list);
      return;
    }
    ctx.err().print(fmt::format("\nShowing {} {} pulls in {}\n\n", list.size(), state, client.repo));
    tui::Table t({tui::table_column("NUMBER", 7), tui::table_column_flex("TITLE", 20), tui::table_column("STATE", 8),
                  tui::table_column_flex("LABELS", 6), tui::table_column("UPDATED", 14)});
    for (const auto& p : list) tui::table_add_row(t, cells(p));
    print_table(ctx, t);
    return;
  }

  const std::string me = api::get_current_user(client).username;
  // The copies are taken after state, labels, base_ref and order_by are set, so both queries carry
  // the same filters. A filter added to q below this line would miss them.
  auto opened_q = q, review_q = q;
  opened_q.authors = me;
  review_q.reviewers = me;
  std::vector<api::PullRequest> opened, review;
  // Each task fills its own vector. Failures come back as values and the first one found is
  // rethrown, so no partial list is shown when one of the two requests fails.
  for (const auto& failed : shared::run_together({[&] { opened = api::list_pulls(client, client.repo, opened_q); },
                                                  [&] { review = api::list_pulls(client, client.repo, review_q); }}))
    if (failed) std::rethrow_exception(failed);

  std::vector<Row> rows;
  for (const auto& p : opened) rows.push_back({&p, "ME->"});
  // Opened pull requests come first, and a reviewed one with the same number updates the existing
  // row instead of adding another. Opened 1, 2 and reviewed 2, 3 give 1 "ME->", 2 "ME->ME", 3
  // "->ME".
  for (const auto& p : review) {
    const std::string n = p.number.value_or("");
    auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.pull->number.value_or("") == n; });
    if (same != rows.end()) same->relation = "ME->ME";
    else rows.push_back({&p, "->ME"});
  }
  if (rows.empty()) {
    ctx.err().print("没有找到与我相关的 Pull Request\n");
    return;
  }
  if (ctx.json()) {
    std::vector<api::PullRequest> unique;
    std::vector<std::optional<std::string>> seen;
    // JSON carries the records without the relation, keeping the first record seen for a number.
    // The lists 1, 2 and 2, 3 become 1, 2, 3, the same order as the table rows.
    for (const auto* list : {&opened, &review})
      for (const auto& p : *list) {
        if (std::find(seen.begin(), seen.end(), p.number) != seen.end()) continue;
        seen.push_back(p.number);
        unique.push_back(p);
      }
    core::print_json(ctx, unique);
    return;
  }
  ctx.err().print(fmt::format("\nShowing {} {} pulls in {}\n\n", rows.size(), state, client.repo));
  tui::Table t({tui::table_column("NUMBER", 7), tui::table_column_flex("TITLE", 20), tui::table_column("STATE", 8),
                tui::table_column_flex("LABELS", 6), tui::table_column("UPDATED", 14),
                tui::table_column("RELATION", 8)});
  for (const auto& r : rows) {
    auto c = cells(*r.pull);
    c.push_back(r.relation);
    tui::table_add_row(t, std::move(c));
  }
  print_table(ctx, t);
}

}  // namespace

// The limit is range-checked as an unsigned 32-bit value but stored in a signed 64-bit field, so
// the upper bound fits without wrapping. Zero is inside the accepted range.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出与我相关的 Pull Request")
      .after_help_(fields_of<api::PullRequest>())
      .arg(&ListArgs::state,
           opt("state", "STATE", "按状态过滤").short_('s').possible(state_filter_values()).default_("open"))
      .arg(&ListArgs::author, opt("author", "AUTHOR", "按作者过滤（默认为当前用户）"))
      .arg(&ListArgs::reviewer, opt("reviewer", "REVIEWER", "按评审人过滤（默认为当前用户）"))
      .arg(&ListArgs::label, opt("label", "LABEL", "按标签过滤（逗号分隔）").short_('l'))
      .arg(&ListArgs::base_ref, opt("base-ref", "BASE_REF", "按目标分支过滤（如 main）").short_('B'))
      .arg(&ListArgs::sort,
           opt("sort", "SORT", "排序字段（如 `-created_at` / `-updated_at`）").possible({"-created_at", "-updated_at"}))
      .arg(&ListArgs::limit, opt("limit", "LIMIT", "最大数量")
                                 .short_('L')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::pull
