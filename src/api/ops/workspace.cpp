// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/workspace.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListWorkspacesQuery, DeleteWorkspaceBody, StartWorkspaceBody, StopWorkspaceBody, WorkspaceStopReply)
QUARN_OPS_COMPILE(list_workspaces, delete_workspace, get_workspace_detail, start_workspace, stop_workspace)

}  // namespace quarn::api
