/*
 * Runs a list of independent edits at once and reports them in the order they were built.
 * run_edit_steps hands the steps to run_steps, which turns each exception into a text, so one
 * failure doesn't hide the other results. The label options here exclude each other and the add
 * and remove options.
 */
#include "cli/commands/shared/edit_steps.h"

#include <fmt/format.h>
#include <exception>

#include "cli/kit/def_helpers.h"
#include "util/concurrent.h"

namespace quarn::cli::shared {

namespace {

// Rethrowing is how the stored exception's type is found. An Error gives its own message; a null
// pointer or another exception type falls through to exception_text.
std::string top_message(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const quarn::Error& err) {
    return err.message();
  } catch (...) {}
  return util::exception_text(e);
}

}  // namespace

Arg set_labels_opt() {
  return defs::csv_list("set-labels", "NAME",
                        "全量替换标签（先清空再写入）；与 --add-label / --remove-label / --clear-labels 互斥")
      .conflicts({"add_label", "remove_label", "clear_labels"});
}

Arg clear_labels_flag() {
  return defs::flag("clear-labels", "清空所有标签；与其它 label 相关 flag 互斥")
      .conflicts({"add_label", "remove_label", "set_labels"});
}

std::vector<StepOutcome> run_steps(std::vector<EditStep> steps) {
  std::vector<std::string> labels;
  std::vector<std::function<void()>> work;
  labels.reserve(steps.size());
  work.reserve(steps.size());
  // Labels are split from the work because the work is moved away, while the labels are needed for
  // the outcomes.
  for (auto& s : steps) {
    labels.push_back(std::move(s.label));
    work.push_back(std::move(s.run));
  }
  // No bound: every step gets its own thread, as many as there are steps.
  const std::size_t bound = work.empty() ? 1 : work.size();
  // An empty list still passes a bound of 1, not 0.
  auto results = util::map_concurrent(std::move(work), bound, [](std::function<void()> fn) { fn(); });
  std::vector<StepOutcome> out;
  out.reserve(labels.size());
  // Results are paired with labels by index, which relies on their coming back in input order.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    StepOutcome o{std::move(labels[i]), std::nullopt};
    if (!results[i]) o.error = top_message(results[i].error());
    out.push_back(std::move(o));
  }
  return out;
}

void run_edit_steps(const core::Context& ctx, std::vector<EditStep> steps, std::string_view page_url) {
  // The count is read before the steps are moved away below.
  ctx.err().print(fmt::format("⚙ 正在并发执行 {} 个修改操作...\n", steps.size()));
  const auto outcomes = run_steps(std::move(steps));
  std::size_t ok = 0;
  std::size_t failed = 0;
  std::string lines;
  for (const auto& o : outcomes) {
    if (o.error) continue;
    ++ok;
    lines += fmt::format("✓ 已更新 {}\n", o.label);
  }
  // A second pass puts failures after successes. If A and C succeed and B fails, the lines are A,
  // C, B and the final error reports 1 failed and 2 succeeded.
  for (const auto& o : outcomes) {
    if (!o.error) continue;
    ++failed;
    lines += fmt::format("✗ {} 失败：{}\n", o.label, *o.error);
  }
  ctx.err().print(lines);
  // Printed before the throw, so the page address appears even when steps failed.
  ctx.out().print(fmt::format("{}\n", page_url));
  if (failed > 0) throw quarn::Error(fmt::format("{} 个修改操作失败（成功 {}）", failed, ok));
}

}  // namespace quarn::cli::shared
