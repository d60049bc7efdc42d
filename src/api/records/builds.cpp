// The readers and writers of this area's records, compiled once here.
#include "api/records/builds.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(BuildResult, BuildPipelineInfo, LogInfo, BuildLogsResult, Stage, PipelineLabel, PipelineStatus,
                   BuildStatusResult, BuildStageResult, BuildCommonResult, WorkspacePageInfo, WorkspaceInfo,
                   WorkspaceListResult, WorkspaceStopResult, StartWorkspaceResult, WorkspaceDetailResult,
                   WorkspaceDeleteResult)

}  // namespace quarn::api
