/*
 * Splits scan findings into a compact list form and a full form, with `id` present in both to tie
 * a row to its detail. The two are independent records, so a change to a shared member has to be
 * made twice.
 */
#pragma once
// A repository's code-scan findings: one page of the list, and one finding in
// full (six members more than the list form).
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

// The members missing from the list form are `description`, `extra_msg`, `ignored_at`,
// `introduce`, `reopen_at` and `state`.
QUARN_RECORD(CodeIssueDetail, "CodeIssueDetail", (author_email, "author_email", std::string),
             (author_name, "author_name", std::string), (created_at, "created_at", std::string),
             (description, "description", std::string), (display_name, "display_name", std::string),
             (extra_msg, "extra_msg", std::string), (file_path, "file_path", std::string), (id, "id", std::string),
             (ignored_at, "ignored_at", std::string), (introduce, "introduce", std::string),
             (line_no, "line_no", std::int64_t), (occur_version, "occur_version", std::string),
             (reopen_at, "reopen_at", std::string), (repo_id, "repo_id", std::string),
             (revision, "revision", std::string), (risk_level, "risk_level", std::string), (rule, "rule", std::string),
             (rule_title, "rule_title", std::string), (state, "state", std::string), (tool, "tool", std::string));

// Without `state` or `ignored_at`, a row cannot tell whether its finding was ignored; that takes
// the full record.
QUARN_RECORD(CodeIssueRecord, "CodeIssueRecord", (author_email, "author_email", std::string),
             (author_name, "author_name", std::string), (created_at, "created_at", std::string),
             (display_name, "display_name", std::string), (file_path, "file_path", std::string),
             (id, "id", std::string), (line_no, "line_no", std::int64_t), (occur_version, "occur_version", std::string),
             (repo_id, "repo_id", std::string), (revision, "revision", std::string),
             (risk_level, "risk_level", std::string), (rule, "rule", std::string),
             (rule_title, "rule_title", std::string), (tool, "tool", std::string));

// Holds the rows alone, with no total or page member to tell whether more follow.
QUARN_RECORD(CodeIssueListData, "CodeIssueListData", (list, "list", std::vector<CodeIssueRecord>));

}  // namespace quarn::api
