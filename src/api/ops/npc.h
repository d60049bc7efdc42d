/*
 * Lists what assistants did in one repository, as pull requests, actions or commits. The three
 * rows are alike: a Repo in the path, a query record of its own, no body, and a result record
 * instead of a plain vector as in other listings. The queries share the time range, the npc_name
 * and npc_slug filters and the paging.
 */
#pragma once
// AI-assistant observability of one repository.
#include <cstdint>
#include <string>

#include "api/ops/endpoint.h"
#include "api/records/npc.h"

namespace quarn::api {

QUARN_RECORD(NpcPrsQuery, "NpcPrsQuery", (end_time, "end_time", std::string), (npc_name, "npc_name", std::string),
             (npc_slug, "npc_slug", std::string), (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (start_time, "start_time", std::string), (state, "state", std::string));
// Adds event and trigger_username to the shared filters, where NpcPrsQuery adds state and
// NpcCommitsQuery adds nothing. A new shared filter has to be entered in all three records.
QUARN_RECORD(NpcActionsQuery, "NpcActionsQuery", (end_time, "end_time", std::string), (event, "event", std::string),
             (npc_name, "npc_name", std::string), (npc_slug, "npc_slug", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (start_time, "start_time", std::string),
             (trigger_username, "trigger_username", std::string));
QUARN_RECORD(NpcCommitsQuery, "NpcCommitsQuery", (end_time, "end_time", std::string),
             (npc_name, "npc_name", std::string), (npc_slug, "npc_slug", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (start_time, "start_time", std::string));

QUARN_OP(list_npc_prs, GET, "{}/{}/-/npc-observability/prs", (Repo), NpcPrsQuery, NoBody, NpcPrListResult);
QUARN_OP(list_npc_actions, GET, "{}/{}/-/npc-observability/actions", (Repo), NpcActionsQuery, NoBody,
         NpcActionListResult);
QUARN_OP(list_npc_commits, GET, "{}/{}/-/npc-observability/commits", (Repo), NpcCommitsQuery, NoBody,
         NpcCommitListResult);

}  // namespace quarn::api
