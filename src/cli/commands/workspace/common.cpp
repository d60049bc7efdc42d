#include "cli/commands/workspace/common.h"

#include <fmt/format.h>

namespace quarn::cli::workspace {

std::vector<api::WorkspaceInfo> collect_workspaces(const api::ApiClient& client,
                                                   const std::optional<std::string>& status,
                                                   const std::optional<std::string>& slug,
                                                   const std::optional<std::string>& branch) {
  std::vector<api::WorkspaceInfo> all;
  api::ListWorkspacesQuery q;
  q.page = 1;
  q.page_size = 100;
  q.status = status;
  q.slug = slug;
  q.branch = branch;
  for (;;) {
    auto page = api::list_workspaces(client, q);
    if (!page.list || page.list->empty()) break;
    for (auto& w : *page.list) all.push_back(std::move(w));
    if (!page.total) break;
    // A negative total never counts as reached: the walk ends at an empty page.
    if (*page.total >= 0 && static_cast<std::int64_t>(all.size()) >= *page.total) break;
    ++*q.page;
  }
  return all;
}

std::string workspace_duration(std::optional<std::int64_t> ms) {
  const std::int64_t d = ms.value_or(0);
  if (d <= 0) return "-";
  const std::int64_t s = d / 1000, h = d / 3600000, m = (s % 3600) / 60;
  if (d >= 3600000) return fmt::format("{}h {}m", h, m);
  if (s >= 60) return fmt::format("{}m", m);
  return fmt::format("{}s", s);
}

}  // namespace quarn::cli::workspace
