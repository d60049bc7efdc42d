#pragma once
// CI check states: a pull request's combined status, one commit's check list,
// and the check items inside status groups.
#include <map>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(VcsBffApiCommitStatus, "VcsBffApiCommitStatus", (context, "context", std::string),
             (created_at, "created_at", std::string), (description, "description", std::string),
             (state, "state", std::string), (target_url, "target_url", std::string),
             (updated_at, "updated_at", std::string));

// Same members as VcsBffApiCommitStatus; a separate type because decode
// messages name it.
QUARN_RECORD(BffApiCommitStatus, "BffApiCommitStatus", (context, "context", std::string),
             (created_at, "created_at", std::string), (description, "description", std::string),
             (state, "state", std::string), (target_url, "target_url", std::string),
             (updated_at, "updated_at", std::string));

QUARN_RECORD(CommitStatuses, "CommitStatuses", (sha, "sha", std::string), (state, "state", std::string),
             (statuses, "statuses", std::vector<VcsBffApiCommitStatus>));

QUARN_RECORD(StatusItem, "StatusItem", (annotations, "annotations", std::map<std::string, std::string>),
             (context, "context", std::string), (description, "description", std::string),
             (state, "state", std::string), (target_url, "target_url", std::string),
             (tasks, "tasks", std::map<std::string, std::string>));

}  // namespace quarn::api
