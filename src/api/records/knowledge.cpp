// The readers and writers of this area's records, compiled once here.
#include "api/records/knowledge.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(EmbeddingModel, EmbeddingModels, IssueConfig, ProcessingConfig, KnowledgeBaseMetadata,
                   DocumentStatistics, KnowledgeBaseInfoRes, QueryKnowledgeBaseRes, MetadataFilteringCondition,
                   MetadataFilteringConditions, QueryKnowledgeBaseReq)

}  // namespace quarn::api
