#pragma once
// A repository's knowledge base and the platform's assistant-role search.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/knowledge.h"
#include "api/records/npc.h"

namespace quarn::api::ops {
// The client's default repository, empty when none was found: the reading
// requests still go out and the platform's answer decides.
using RepoOrEmpty = TextParam<SegmentKind::MultiOpt, "仓库路径">;
}  // namespace quarn::api::ops

namespace quarn::api {

QUARN_OP(get_knowledge_base, GET, "{}/{}/-/knowledge/base", (RepoOrEmpty), NoQuery, NoBody, KnowledgeBaseInfoRes);
QUARN_OP(list_embedding_models, GET, "{}/{}/-/knowledge/embedding/models", (RepoOrEmpty), NoQuery, NoBody,
         std::vector<EmbeddingModel>);
QUARN_OP(query_knowledge_base, POST, "{}/{}/-/knowledge/base/query", (RepoOrEmpty), NoQuery, QueryKnowledgeBaseReq,
         std::vector<QueryKnowledgeBaseRes>);
// Deleting needs a repository: an empty one is refused before sending.
QUARN_OP(delete_knowledge_base, DELETE, "{}/{}/-/knowledge/base", (Repo), NoQuery, NoBody, void);

QUARN_RECORD(SearchNpcQuery, "SearchNpcQuery", (key, "key", std::string), (top_n, "top_n", std::int64_t));
QUARN_OP(search_npc, GET, "{}/search/npc", (), SearchNpcQuery, NoBody, std::vector<SearchNpcRes>);

}  // namespace quarn::api
