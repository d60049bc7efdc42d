/*
 * Declares the four groups of repository settings as records that can be read, changed and sent
 * again. Because absent members are left out of a request, a switch set to false differs from one
 * never set: with only `allow_pushes` present and false, the body is {"allow_pushes":false}.
 * Moving a member in a declaration also moves it in the request body.
 */
#pragma once
// Repository settings. These travel both ways: read from answers and sent back
// as request bodies (encode_compact: declaration order, present members only).
#include <cstdint>
#include <string>

#include "json/record.h"

namespace quarn::api {

// The `allow_master_` switches are separate from their plain counterparts, so setting
// `allow_pushes` leaves `allow_master_pushes` as it was. The review count and ratio are both
// integers, so a fractional ratio can't be stored.
QUARN_RECORD(BranchProtection, "BranchProtection", (allow_creation, "allow_creation", bool),
             (allow_deletions, "allow_deletions", bool), (allow_force_pushes, "allow_force_pushes", bool),
             (allow_master_creation, "allow_master_creation", bool),
             (allow_master_deletions, "allow_master_deletions", bool),
             (allow_master_force_pushes, "allow_master_force_pushes", bool),
             (allow_master_manual_merge, "allow_master_manual_merge", bool),
             (allow_master_pushes, "allow_master_pushes", bool), (allow_pushes, "allow_pushes", bool),
             (forbid_approve_pull_created_by_own_npc, "forbid_approve_pull_created_by_own_npc", bool),
             (id, "id", std::string), (required_approved_review_count, "required_approved_review_count", std::int64_t),
             (required_approved_review_ratio, "required_approved_review_ratio", std::int64_t),
             (required_linear_history, "required_linear_history", bool),
             (required_master_approve, "required_master_approve", bool),
             (required_must_auto_merge, "required_must_auto_merge", bool),
             (required_must_push_via_pull_request, "required_must_push_via_pull_request", bool),
             (required_pull_request_reviews, "required_pull_request_reviews", bool),
             (required_status_checks, "required_status_checks", bool), (rule, "rule", std::string));

// `allow_single_push_number` is a number despite its prefix, which marks switches in the other
// records; the matching switch is `check_single_push_number`.
QUARN_RECORD(PushLimitSettings, "PushLimitSettings",
             (allow_single_push_number, "allow_single_push_number", std::int64_t),
             (check_single_push_number, "check_single_push_number", bool),
             (commit_must_be_signatured, "commit_must_be_signatured", bool),
             (only_master_can_push_tag, "only_master_can_push_tag", bool),
             (push_commit_must_be, "push_commit_must_be", std::string));

// Merge and squash each have a message style; rebase has only its switch.
QUARN_RECORD(PullRequestSettings, "PullRequestSettings", (allow_merge_commit_merge, "allow_merge_commit_merge", bool),
             (allow_rebase_merge, "allow_rebase_merge", bool), (allow_squash_merge, "allow_squash_merge", bool),
             (master_auto_as_reviewer, "master_auto_as_reviewer", bool),
             (merge_commit_message_style, "merge_commit_message_style", std::string),
             (squash_commit_message_style, "squash_commit_message_style", std::string));

QUARN_RECORD(PipelineSettings, "PipelineSettings", (auto_trigger, "auto_trigger", bool),
             (auto_trigger_by_npc, "auto_trigger_by_npc", bool), (cron_auto_trigger, "cron_auto_trigger", bool),
             (forked_repo_auto_trigger, "forked_repo_auto_trigger", bool));

// Yields a json::Value for output, whereas request bodies go through encode_compact.
inline json::Value serialize_branch_protection(const BranchProtection& v) { return json::to_value(v); }

}  // namespace quarn::api
