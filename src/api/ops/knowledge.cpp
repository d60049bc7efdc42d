// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/knowledge.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(SearchNpcQuery)
QUARN_OPS_COMPILE(get_knowledge_base, list_embedding_models, query_knowledge_base, delete_knowledge_base, search_npc)

}  // namespace quarn::api
