/*
 * Models three answers that share a `code` plus `content` envelope and differ in what `content`
 * holds: a usage section, a list of requests, or a single request's detail. Data narrows from one
 * to the next: the audit result gives totals and the size of the request log, a log page gives
 * entries, and an entry's `request_id` appears again in the detail record.
 */
#pragma once
// What the platform recorded about the AI requests of one pipeline: usage
// totals per model, pages of requests and the detail of one request.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

// One shape serves both a single model and the overall total. Credits are whole thousandths, so
// 1500 stands for 1.5 credits.
QUARN_RECORD(BuildAiUsageMetric, "BuildAiUsageMetric", (completion_tokens, "completion_tokens", std::int64_t),
             (milli_credit, "milli_credit", std::int64_t),
             (prompt_cache_write_tokens, "prompt_cache_write_tokens", std::int64_t),
             (prompt_cached_tokens, "prompt_cached_tokens", std::int64_t),
             (prompt_tokens, "prompt_tokens", std::int64_t), (request_count, "request_count", std::int64_t),
             (thinking_tokens, "thinking_tokens", std::int64_t), (total_tokens, "total_tokens", std::int64_t));

// The map is ordered by model name, not by usage. `total` is read from the answer; nothing here
// sums the models.
QUARN_RECORD(BuildAiUsageSection, "BuildAiUsageSection", (models, "models", std::map<std::string, BuildAiUsageMetric>),
             (total, "total", BuildAiUsageMetric));

// The two log members bound the paging: 3 pages of 50 hold at most 150 requests.
QUARN_RECORD(BuildAiAuditResult, "BuildAiAuditResult", (code, "code", std::int64_t),
             (content, "content", BuildAiUsageSection), (request_log_page_size, "request_log_page_size", std::int64_t),
             (request_log_pages, "request_log_pages", std::int64_t));

// Repeats the members of BuildAiUsageMetric except `request_count`, so a token or credit key that
// changes has to change in both records.
QUARN_RECORD(BuildAiRequestEntry, "BuildAiRequestEntry", (completion_tokens, "completion_tokens", std::int64_t),
             (discount, "discount", double), (failure_reason, "failure_reason", std::string),
             (has_detail, "has_detail", bool), (milli_credit, "milli_credit", std::int64_t),
             (model, "model", std::string), (original_milli_credit, "original_milli_credit", std::int64_t),
             (prompt_cache_write_tokens, "prompt_cache_write_tokens", std::int64_t),
             (prompt_cached_tokens, "prompt_cached_tokens", std::int64_t),
             (prompt_tokens, "prompt_tokens", std::int64_t), (request_id, "request_id", std::string),
             (request_path, "request_path", std::string),
             (response_end_duration_ms, "response_end_duration_ms", std::int64_t),
             (response_start_duration_ms, "response_start_duration_ms", std::int64_t),
             (status_code, "status_code", std::int64_t), (success, "success", bool),
             (thinking_tokens, "thinking_tokens", std::int64_t), (timestamp, "timestamp", std::string),
             (total_tokens, "total_tokens", std::int64_t));

QUARN_RECORD(BuildAiRequestResult, "BuildAiRequestResult", (code, "code", std::int64_t),
             (content, "content", std::vector<BuildAiRequestEntry>));

// Headers and bodies are plain strings, so a JSON body needs a second parse before its members can
// be read.
QUARN_RECORD(BuildAiRequestDetailEntry, "BuildAiRequestDetailEntry", (request_body, "request_body", std::string),
             (request_headers, "request_headers", std::string), (request_id, "request_id", std::string),
             (response_body, "response_body", std::string), (response_headers, "response_headers", std::string));

QUARN_RECORD(BuildAiRequestDetailResult, "BuildAiRequestDetailResult", (code, "code", std::int64_t),
             (content, "content", BuildAiRequestDetailEntry));

}  // namespace quarn::api
