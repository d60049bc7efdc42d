// The readers and writers of this area's records, compiled once here.
#include "api/records/npc.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(NpcPrRow, NpcActionRow, NpcCommitRow, NpcPrListResult, NpcActionListResult, NpcCommitListResult,
                   SearchNpcRes)

}  // namespace quarn::api
