#pragma once
// CI builds of a repository.
#include <cstdint>
#include <map>
#include <string>

#include "api/ops/endpoint.h"
#include "api/records/builds.h"

namespace quarn::api {

// The AI assistant in whose name a build starts.
QUARN_RECORD(StartBuildNpc, "StartBuildNpc", (name, "name", std::string), (workMode, "workMode", bool));

QUARN_RECORD(StartBuildBody, "StartBuildBody", (branch, "branch", std::string), (config, "config", std::string),
             (env, "env", std::map<std::string, std::string>), (event, "event", std::string),
             (npc, "npc", StartBuildNpc), (sha, "sha", std::string), (sync, "sync", std::string),
             (tag, "tag", std::string), (title, "title", std::string));

QUARN_RECORD(ListBuildLogsQuery, "ListBuildLogsQuery", (createTime, "createTime", std::string),
             (endTime, "endTime", std::string), (event, "event", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (sha, "sha", std::string), (sn, "sn", std::string),
             (sourceRef, "sourceRef", std::string), (status, "status", std::string),
             (targetRef, "targetRef", std::string), (userId, "userId", std::string),
             (userName, "userName", std::string));

QUARN_OP(start_build, POST, "{}/{}/-/build/start", (Repo), NoQuery, StartBuildBody, BuildResult);
QUARN_OP(list_build_logs, GET, "{}/{}/-/build/logs", (Repo), ListBuildLogsQuery, NoBody, BuildLogsResult);
QUARN_OP(get_build_status, GET, "{}/{}/-/build/status/{}", (Repo, BuildSn), NoQuery, NoBody, BuildStatusResult);

}  // namespace quarn::api
