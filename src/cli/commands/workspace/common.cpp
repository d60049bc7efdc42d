#include "cli/commands/workspace/common.h"

#include <fmt/format.h>

#include "api/client/pagination.h"

namespace quarn::cli::workspace {

std::vector<api::WorkspaceInfo> collect_workspaces(const api::ApiClient& client,
                                                   const std::optional<std::string>& status,
                                                   const std::optional<std::string>& slug,
                                                   const std::optional<std::string>& branch) {
  api::ListWorkspacesQuery q;
  q.page_size = api::kPageSize;
  q.status = status;
  q.slug = slug;
  q.branch = branch;
  std::optional<std::int64_t> total;
  // The shared walk, for its stop at a page seen before: a platform that
  // claims a total it never reaches is not walked forever.
  return api::walk_pages({.last_page =
                              [&](std::size_t n, std::size_t kept) {
                                if (n == 0 || !total) return true;
                                // A negative total never counts as reached: the walk ends at an empty page.
                                return *total >= 0 && static_cast<std::int64_t>(kept) >= *total;
                              }},
                         [&](std::int64_t page, std::int64_t) {
                           q.page = page;
                           auto got = api::list_workspaces(client, q);
                           total = got.total;
                           return got.list.value_or(std::vector<api::WorkspaceInfo>{});
                         });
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
