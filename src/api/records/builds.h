/*
 * Describes the answers to build queries and workspace commands as plain records without logic. A
 * member's C++ name and its JSON key are given separately, which lets `trae_cn` stand for the key
 * `trae-cn`, since an identifier cannot hold a hyphen. Builds nest downwards: a log page holds
 * LogInfo entries with their pipelines, and a status answer maps to pipelines with their stages.
 * Element records come before the records that hold them by value.
 */
#pragma once
// Build and workspace answers that the endpoint operations return. Some build
// log members arrive as numbers or as numeric strings: those use the lenient
// readers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(BuildResult, "BuildResult", (buildLogUrl, "buildLogUrl", std::string), (message, "message", std::string),
             (sn, "sn", std::string), (success, "success", bool));

// `duration` is a plain integer here, unlike the lenient one in LogInfo. `labels` is a single
// string, whereas PipelineStatus has a list of key and value records under the same key.
QUARN_RECORD(BuildPipelineInfo, "BuildPipelineInfo", (createTime, "createTime", std::string),
             (duration, "duration", std::int64_t), (id, "id", std::string), (labels, "labels", std::string),
             (status, "status", std::string));

// The duration, the three pipeline counters and `freeze` use lenient readers; changing them to
// plain types would narrow the input they accept. The counters are separate from `pipelines` and
// are not computed from it.
QUARN_RECORD(LogInfo, "LogInfo", (buildLogUrl, "buildLogUrl", std::string), (commitTitle, "commitTitle", std::string),
             (createTime, "createTime", std::string), (duration, "duration", json::LenientInt),
             (event, "event", std::string), (eventUrl, "eventUrl", std::string), (freeze, "freeze", json::LenientBool),
             (groupName, "groupName", std::string), (labels, "labels", std::string),
             (nickName, "nickName", std::string), (pipelineFailCount, "pipelineFailCount", json::LenientInt),
             (pipelineSuccessCount, "pipelineSuccessCount", json::LenientInt),
             (pipelineTotalCount, "pipelineTotalCount", json::LenientInt),
             (pipelines, "pipelines", std::vector<BuildPipelineInfo>), (sha, "sha", std::string),
             (slug, "slug", std::string), (sn, "sn", std::string), (sourceRef, "sourceRef", std::string),
             (sourceSlug, "sourceSlug", std::string), (status, "status", std::string),
             (targetRef, "targetRef", std::string), (title, "title", std::string), (userName, "userName", std::string));

// Both numbers beside the list are lenient as well, so code that uses them deals with
// json::LenientInt and not std::int64_t.
QUARN_RECORD(BuildLogsResult, "BuildLogsResult", (data, "data", std::vector<LogInfo>),
             (timestamp, "timestamp", json::LenientInt), (total, "total", json::LenientInt));

// The short form of a stage, as nested in PipelineStatus; BuildStageResult adds the log lines, the
// error text and the start and end times.
QUARN_RECORD(Stage, "Stage", (duration, "duration", std::int64_t), (id, "id", std::string), (name, "name", std::string),
             (status, "status", std::string));

// The value goes through a lenient list reader, so callers handle a list of texts even for a label
// with one value.
QUARN_RECORD(PipelineLabel, "PipelineLabel", (key, "key", std::string), (value, "value", json::LenientTextList));

QUARN_RECORD(PipelineStatus, "PipelineStatus", (duration, "duration", std::int64_t), (id, "id", std::string),
             (labels, "labels", std::vector<PipelineLabel>), (metricCoreHours, "metricCoreHours", double),
             (metricDuration, "metricDuration", double), (name, "name", std::string),
             (stages, "stages", std::vector<Stage>), (status, "status", std::string));

// The map orders pipelines by key text, not by run order: `p-10` comes before `p-2`.
QUARN_RECORD(BuildStatusResult, "BuildStatusResult",
             (pipelinesStatus, "pipelinesStatus", std::map<std::string, PipelineStatus>),
             (status, "status", std::string));

// Detail of one stage of a pipeline, with its log lines.
QUARN_RECORD(BuildStageResult, "BuildStageResult", (content, "content", std::vector<std::string>),
             (duration, "duration", std::int64_t), (endTime, "endTime", std::int64_t), (error, "error", std::string),
             (id, "id", std::string), (name, "name", std::string), (startTime, "startTime", std::int64_t),
             (status, "status", std::string));

// The reply of log deletion and schedule sync: code 0 is success.
QUARN_RECORD(BuildCommonResult, "BuildCommonResult", (code, "code", std::int64_t), (message, "message", std::string));

// Echoes the `page` and `page_size` members of ListWorkspacesQuery.
QUARN_RECORD(WorkspacePageInfo, "WorkspacePageInfo", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t));

// The keys are snake_case, so `pipeline_id` here corresponds to `pipelineId` in the delete and
// stop bodies of workspace.h. `file_list` is one string, not an array, and `ssh` is a flag, while
// WorkspaceDetailResult has text under that key.
QUARN_RECORD(WorkspaceInfo, "WorkspaceInfo", (branch, "branch", std::string),
             (commit_count, "commit_count", std::int64_t), (create_time, "create_time", std::string),
             (duration, "duration", std::int64_t), (file_count, "file_count", std::int64_t),
             (file_list, "file_list", std::string), (latest_sha, "latest_sha", std::string),
             (pipeline_id, "pipeline_id", std::string), (remote_stash_count, "remote_stash_count", std::int64_t),
             (repo_url, "repo_url", std::string), (restore_id, "restore_id", std::string), (slug, "slug", std::string),
             (sn, "sn", std::string), (ssh, "ssh", bool), (status, "status", std::string),
             (workspace, "workspace", std::string));

// The envelope mixes styles: `hasMore` and `pageInfo` are camelCase, the members inside `pageInfo`
// are not.
QUARN_RECORD(WorkspaceListResult, "WorkspaceListResult", (hasMore, "hasMore", bool),
             (list, "list", std::vector<WorkspaceInfo>), (pageInfo, "pageInfo", WorkspacePageInfo),
             (total, "total", std::int64_t));

// Not the result type of stop_workspace, which reads WorkspaceStopReply; that record adds `code`
// and `success` to these three members.
QUARN_RECORD(WorkspaceStopResult, "WorkspaceStopResult", (buildLogUrl, "buildLogUrl", std::string),
             (message, "message", std::string), (sn, "sn", std::string));

// The stop members plus `url`. It has no `code` or `success` member, so a refusal reported through
// those would not show in this record.
QUARN_RECORD(StartWorkspaceResult, "StartWorkspaceResult", (buildLogUrl, "buildLogUrl", std::string),
             (message, "message", std::string), (sn, "sn", std::string), (url, "url", std::string));

// The access links of one workspace, one per client; JetBrains IDEs by name.
QUARN_RECORD(WorkspaceDetailResult, "WorkspaceDetailResult", (antigravity, "antigravity", std::string),
             (quarnmate, "quarnmate", std::string), (quarnmatecn, "quarnmatecn", std::string),
             (quarnmateweb, "quarnmateweb", std::string), (cursor, "cursor", std::string),
             (jetbrains, "jetbrains", std::map<std::string, std::string>), (jumpUrl, "jumpUrl", std::string),
             (qoder, "qoder", std::string), (remoteSsh, "remoteSsh", std::string), (ssh, "ssh", std::string),
             (trae, "trae", std::string), (trae_cn, "trae-cn", std::string), (vscode, "vscode", std::string),
             (vscode_insiders, "vscode-insiders", std::string), (webide, "webide", std::string),
             (windsurf, "windsurf", std::string), (windsurf_next, "windsurf-next", std::string),
             (zed, "zed", std::string));

// Same shape as BuildCommonResult.
QUARN_RECORD(WorkspaceDeleteResult, "WorkspaceDeleteResult", (code, "code", std::int64_t),
             (message, "message", std::string));

}  // namespace quarn::api
