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

QUARN_RECORD(StartWorkspaceBody, "StartWorkspaceBody", (branch, "branch", std::string), (ref, "ref", std::string));

QUARN_RECORD(StopWorkspaceBody, "StopWorkspaceBody", (pipelineId, "pipelineId", std::string), (sn, "sn", std::string));

// The stop answer as read for its verdict: besides the members the command
// prints, a platform that refuses says so with success false or a non-zero
// code.
QUARN_RECORD(WorkspaceStopReply, "WorkspaceStopReply", (buildLogUrl, "buildLogUrl", std::string),
             (code, "code", std::int64_t), (message, "message", std::string), (sn, "sn", std::string),
             (success, "success", bool));

QUARN_OP(get_workspace_detail, GET, "{}/{}/-/workspace/detail/{}", (Repo, BuildSn), NoQuery, NoBody,
         WorkspaceDetailResult);
QUARN_OP(start_workspace, POST, "{}/{}/-/workspace/start", (Repo), NoQuery, StartWorkspaceBody, StartWorkspaceResult);
QUARN_OP(stop_workspace, POST, "{}/workspace/stop", (), NoQuery, StopWorkspaceBody, WorkspaceStopReply);

}  // namespace quarn::api
