/*
 * Declares the CI build operations as data: the records sent as query or body, and one row per
 * endpoint. Each row is a constexpr callable that builds its URL from the path parameters, while
 * the sending is compiled once in the area's .cpp. The parameter types here are single path
 * segments, except the page, which is an integer.
 */
#pragma once
// CI builds of a repository.
#include <cstdint>
#include <map>
#include <string>

#include "api/ops/endpoint.h"
#include "api/records/ai_requests.h"
#include "api/records/builds.h"
#include "json/value.h"

namespace quarn::api::ops {
using PipelineId = TextParam<SegmentKind::Single, "流水线 ID">;
using StageId = TextParam<SegmentKind::Single, "Stage ID">;
using AiRequestId = TextParam<SegmentKind::Single, "AI 请求 ID">;
using AiPage = IntParam;
}  // namespace quarn::api::ops

namespace quarn::api {

// The AI assistant in whose name a build starts.
QUARN_RECORD(StartBuildNpc, "StartBuildNpc", (name, "name", std::string), (workMode, "workMode", bool));

// `env` is a map, so each variable name appears once, in sorted order. `npc` nests the record
// above, which therefore has to be declared first.
QUARN_RECORD(StartBuildBody, "StartBuildBody", (branch, "branch", std::string), (config, "config", std::string),
             (env, "env", std::map<std::string, std::string>), (event, "event", std::string),
             (npc, "npc", StartBuildNpc), (sha, "sha", std::string), (sync, "sync", std::string),
             (tag, "tag", std::string), (title, "title", std::string));

// The quoted names mix camelCase with `page_size`; keep each spelling exactly.
QUARN_RECORD(ListBuildLogsQuery, "ListBuildLogsQuery", (createTime, "createTime", std::string),
             (endTime, "endTime", std::string), (event, "event", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (sha, "sha", std::string), (sn, "sn", std::string),
             (sourceRef, "sourceRef", std::string), (status, "status", std::string),
             (targetRef, "targetRef", std::string), (userId, "userId", std::string),
             (userName, "userName", std::string));

QUARN_OP(start_build, POST, "{}/{}/-/build/start", (Repo), NoQuery, StartBuildBody, BuildResult);
QUARN_OP(list_build_logs, GET, "{}/{}/-/build/logs", (Repo), ListBuildLogsQuery, NoBody, BuildLogsResult);
QUARN_OP(get_build_status, GET, "{}/{}/-/build/status/{}", (Repo, BuildSn), NoQuery, NoBody, BuildStatusResult);

// Stop and schedule sync carry the empty object {} as their body.
QUARN_OP(stop_build, POST, "{}/{}/-/build/stop/{}", (Repo, BuildSn), NoQuery, json::Value, BuildResult);
// Five holes: the base URL, then four parameters. The last three are all text, so swapped
// arguments still compile and merely address another path.
QUARN_OP(get_build_stage, GET, "{}/{}/-/build/logs/stage/{}/{}/{}", (Repo, BuildSn, PipelineId, StageId), NoQuery,
         NoBody, BuildStageResult);
// The runner log is plain text: callers take url() and fetch it with get_text.
QUARN_OP(download_runner_log, GET, "{}/{}/-/build/runner/download/log/{}", (Repo, PipelineId), NoQuery, NoBody,
         json::Value);
// Since the result is not void, the answer to this DELETE is decoded, unlike rows that read no
// body.
QUARN_OP(delete_build_logs, DELETE, "{}/{}/-/build/logs/{}", (Repo, BuildSn), NoQuery, NoBody, BuildCommonResult);
// A branch with "/" stays as several segments, as the platform routes it.
QUARN_OP(sync_build_crontab, POST, "{}/{}/-/build/crontab/sync/{}", (Repo, GitRef), NoQuery, json::Value,
         BuildCommonResult);

QUARN_OP(get_build_ai_audit, GET, "{}/{}/-/build/logs/ai-audit/{}/{}", (Repo, BuildSn, PipelineId), NoQuery, NoBody,
         BuildAiAuditResult);
// The page is the last path segment, not a query member: page 2 ends the URL in "/2".
QUARN_OP(list_build_ai_requests, GET, "{}/{}/-/build/logs/ai-request/{}/{}/{}", (Repo, BuildSn, PipelineId, AiPage),
         NoQuery, NoBody, BuildAiRequestResult);
// Same shape as the list row, but the last parameter is text.
QUARN_OP(get_build_ai_request_detail, GET, "{}/{}/-/build/logs/ai-request-detail/{}/{}/{}",
         (Repo, BuildSn, PipelineId, AiRequestId), NoQuery, NoBody, BuildAiRequestDetailResult);

}  // namespace quarn::api
