#pragma once
// The signed-in user's cloud workspaces.
#include <cstdint>
#include <string>

#include "api/ops/endpoint.h"
#include "api/records/builds.h"

namespace quarn::api {

QUARN_RECORD(ListWorkspacesQuery, "ListWorkspacesQuery", (branch, "branch", std::string), (end, "end", std::string),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t), (slug, "slug", std::string),
             (start, "start", std::string), (status, "status", std::string));

QUARN_RECORD(DeleteWorkspaceBody, "DeleteWorkspaceBody", (pipelineId, "pipelineId", std::string),
             (sn, "sn", std::string));

QUARN_OP(list_workspaces, GET, "{}/workspace/list", (), ListWorkspacesQuery, NoBody, WorkspaceListResult);
QUARN_OP(delete_workspace, POST, "{}/workspace/delete", (), NoQuery, DeleteWorkspaceBody, WorkspaceDeleteResult);

}  // namespace quarn::api
