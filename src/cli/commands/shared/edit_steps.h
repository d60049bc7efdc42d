#pragma once
// The edit commands of pull requests and issues turn each requested change
// into an independent step, run every step at once, and report each one in
// the order the steps were built, whatever order they finish in.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client/client.h"
#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/kit/command.h"
#include "core/context.h"

namespace quarn::cli::shared {

// One change: a fixed label and the work, which throws on failure.
struct EditStep {
  std::string label;
  std::function<void()> run;
};

struct StepOutcome {
  std::string label;
  std::optional<std::string> error;  // the failure's top message; none on success
};

// A single-request step, sent for its effect alone (an empty 2xx answer is
// success). The client is shared read-only and must outlive the step; the url
// and body are the step's own copies.
template <class Ep, class... B>
EditStep request_step(std::string label, const api::ApiClient& c, const Ep& row, std::string url, B... body) {
  return EditStep{std::move(label), [&c, &row, url = std::move(url), ... body = std::move(body)] {
                    api::ops::for_effect(row).at(c, url, body...);
                  }};
}

// The remove-label step: one DELETE per name, strictly one after another;
// the first failure stops the walk with "删除 {name} 失败: {error}" (labels
// already removed stay removed). `url_of` makes the row's URL for a name.
template <class Ep>
EditStep remove_labels_step(std::string label, const api::ApiClient& c, const Ep& row, std::vector<std::string> names,
                            std::function<std::string(const std::string&)> url_of) {
  return EditStep{std::move(label), [&c, &row, names = std::move(names), url_of = std::move(url_of)] {
                    for (const auto& name : names) {
                      try {
                        api::ops::for_effect(row).at(c, url_of(name));
                      } catch (const quarn::Error& e) {
                        throw quarn::Error(std::string("删除 ") + name + " 失败: " + e.message());
                      }
                    }
                  }};
}

// The assignee options both edit commands have, as the steps they build:
// "add-assignee", then "remove-assignee", each only when its list is not
// empty. `number` fills the rows' paths as the family's rows take it.
template <class Add, class Remove, class Number>
void push_assignee_steps(std::vector<EditStep>& steps, const api::ApiClient& c, const std::string& repo,
                         const Number& number, const std::vector<std::string>& add,
                         const std::vector<std::string>& remove, const Add& add_row, const Remove& remove_row) {
  if (!add.empty())
    steps.push_back(
        request_step("add-assignee", c, add_row, add_row.url(c, repo, number), api::AssigneesBody{.assignees = add}));
  if (!remove.empty())
    steps.push_back(request_step("remove-assignee", c, remove_row, remove_row.url(c, repo, number),
                                 api::AssigneesBody{.assignees = remove}));
}

// The label options both edit commands have.
struct LabelEdits {
  const std::vector<std::string>& add;
  const std::vector<std::string>& remove;
  const std::optional<std::vector<std::string>>& set;
  bool clear = false;
};

// The rows of one family's label requests.
template <class Add, class Remove, class Set, class Clear>
struct LabelRows {
  const Add& add;
  const Remove& remove;  // one name
  const Set& set;
  const Clear& clear;
};

// --set-labels and --clear-labels, declared alike by both edit commands.
Arg set_labels_opt();
Arg clear_labels_flag();

// The label steps, in build order: "add-label", "remove-label" (one request
// per name, remove_labels_step), "set-labels", "clear-labels", each only
// when asked for.
template <class Add, class Remove, class Set, class Clear, class Number>
void push_label_steps(std::vector<EditStep>& steps, const api::ApiClient& c, const std::string& repo,
                      const Number& number, const LabelEdits& e, const LabelRows<Add, Remove, Set, Clear>& rows) {
  if (!e.add.empty())
    steps.push_back(
        request_step("add-label", c, rows.add, rows.add.url(c, repo, number), api::LabelNamesBody{.labels = e.add}));
  if (!e.remove.empty())
    steps.push_back(remove_labels_step(
        "remove-label", c, rows.remove, e.remove,
        [&c, repo, number, &row = rows.remove](const std::string& name) { return row.url(c, repo, number, name); }));
  if (e.set)
    steps.push_back(
        request_step("set-labels", c, rows.set, rows.set.url(c, repo, number), api::LabelNamesBody{.labels = *e.set}));
  if (e.clear) steps.push_back(request_step("clear-labels", c, rows.clear, rows.clear.url(c, repo, number)));
}

// Runs every step at the same time and waits for all of them; one failure
// neither cancels nor delays another. Outcomes come back in step order.
std::vector<StepOutcome> run_steps(std::vector<EditStep> steps);

// The edit command's run: "⚙ 正在并发执行 {n} 个修改操作..." on standard error,
// every step at once, then "✓ 已更新 {label}" for each success and
// "✗ {label} 失败：{error}" for each failure (each in step order, successes
// first), then `page_url` and a line break on standard output. Throws
// "{failed} 个修改操作失败（成功 {ok}）" when any step failed.
void run_edit_steps(const core::Context& ctx, std::vector<EditStep> steps, std::string_view page_url);

}  // namespace quarn::cli::shared
