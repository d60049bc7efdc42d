#pragma once
// What the workspace commands share: the page walk over the user's
// workspaces and the duration text of the list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/workspace.h"

namespace quarn::cli::workspace {

// Every workspace matching the filters, pages of 100 from page 1, until an
// empty page, `total` records (a page without `total` is the last) or a page
// seen before (not kept).
std::vector<api::WorkspaceInfo> collect_workspaces(const api::ApiClient& client,
                                                   const std::optional<std::string>& status,
                                                   const std::optional<std::string>& slug,
                                                   const std::optional<std::string>& branch);

// "-", "{}s", "{}m" or "{}h {}m" from milliseconds.
std::string workspace_duration(std::optional<std::int64_t> ms);

}  // namespace quarn::cli::workspace
