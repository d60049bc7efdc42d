/*
 * Runs the steps concurrently by index and turns the results into one exception pointer per step.
 */
#include "cli/commands/shared/run_together.h"

#include <cstddef>

#include "util/concurrent.h"

namespace quarn::cli::shared {

std::vector<std::exception_ptr> run_together(const std::vector<std::function<void()>>& steps) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < steps.size(); ++i) order.push_back(i);
  auto results = util::map_concurrent(std::move(order), steps.size(), [&](std::size_t i) { steps[i](); });
  std::vector<std::exception_ptr> failures;
  failures.reserve(results.size());
  // A null pointer marks success; it is pushed too, so failures[i] still belongs to steps[i].
  for (auto& r : results) failures.push_back(r ? std::exception_ptr{} : r.error());
  return failures;
}

}  // namespace quarn::cli::shared
