/*
 * Holds the data exchanged with a repository's knowledge base. A query goes out as
 * QueryKnowledgeBaseReq, which wraps a list of metadata filters, and each hit is a
 * QueryKnowledgeBaseRes. KnowledgeBaseInfoRes describes the base itself and is built from the
 * smaller records above it, which must stay declared first.
 */
#pragma once
// A repository's knowledge base, the embedding models and semantic-search
// hits, with the query body.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(EmbeddingModel, "EmbeddingModel", (dimension, "dimension", std::int64_t), (name, "name", std::string));
// The same two members under the type the knowledge-base record names.
QUARN_RECORD(EmbeddingModels, "EmbeddingModels", (dimension, "dimension", std::int64_t), (name, "name", std::string));

// Both label members are single strings, not lists; this record does not split them.
QUARN_RECORD(IssueConfig, "IssueConfig", (exclude_labels, "exclude_labels", std::string),
             (labels, "labels", std::string), (state, "state", std::string));

QUARN_RECORD(ProcessingConfig, "ProcessingConfig", (chunk_overlap, "chunk_overlap", std::int64_t),
             (chunk_size, "chunk_size", std::int64_t), (text_separator, "text_separator", std::string));

// The version is text, so comparing it as a string puts "10" before "9".
QUARN_RECORD(KnowledgeBaseMetadata, "KnowledgeBaseMetadata", (issue, "issue", IssueConfig),
             (processing, "processing", ProcessingConfig), (version, "version", std::string));

QUARN_RECORD(DocumentStatistics, "DocumentStatistics", (count, "count", std::int64_t), (size, "size", std::int64_t));

// Despite its plural type name, `embedding_model` holds one model. `include` and `exclude` are one
// string each.
QUARN_RECORD(KnowledgeBaseInfoRes, "KnowledgeBaseInfoRes", (embedding_model, "embedding_model", EmbeddingModels),
             (exclude, "exclude", std::string), (id, "id", std::string), (include, "include", std::string),
             (issue_last_sync_time, "issue_last_sync_time", std::string),
             (issue_sync_enabled, "issue_sync_enabled", bool), (last_commit_sha, "last_commit_sha", std::string),
             (metadata, "metadata", KnowledgeBaseMetadata), (statistics, "statistics", DocumentStatistics));

// A hit's metadata keeps any JSON values; a repeated key keeps its last value.
QUARN_RECORD(QueryKnowledgeBaseRes, "QueryKnowledgeBaseRes", (chunk, "chunk", std::string),
             (metadata, "metadata", std::map<std::string, json::Value>), (score, "score", double));

// The value is always text, so a number such as 5 has to be given as "5". The operator is a free
// string too, not an enumeration, so the compiler does not catch a misspelt one.
QUARN_RECORD(MetadataFilteringCondition, "MetadataFilteringCondition",
             (comparison_operator, "comparison_operator", std::string), (name, "name", std::string),
             (value, "value", std::string));

// One logical operator covers the whole list and conditions cannot nest, so a mix such as "a and
// (b or c)" does not fit in one request.
QUARN_RECORD(MetadataFilteringConditions, "MetadataFilteringConditions",
             (conditions, "conditions", std::vector<MetadataFilteringCondition>),
             (logical_operator, "logical_operator", std::string));

// The threshold is a double like the `score` of a hit, while `top_k` is a whole number.
QUARN_RECORD(QueryKnowledgeBaseReq, "QueryKnowledgeBaseReq",
             (metadata_filtering_conditions, "metadata_filtering_conditions", MetadataFilteringConditions),
             (query, "query", std::string), (score_threshold, "score_threshold", double),
             (top_k, "top_k", std::int64_t));

}  // namespace quarn::api
