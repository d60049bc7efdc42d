// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/npc.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(NpcPrsQuery, NpcActionsQuery, NpcCommitsQuery)
QUARN_OPS_COMPILE(list_npc_prs, list_npc_actions, list_npc_commits)

}  // namespace quarn::api
