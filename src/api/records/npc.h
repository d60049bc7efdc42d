/*
 * Declares the rows and page wrappers for three views of NPC activity (pull requests, actions,
 * commits) and one flat search hit. Each QUARN_RECORD names its type, then gives every member as a
 * triple of C++ name, JSON key and type. A row type stands above the list result that holds a
 * vector of it. The codec list in npc.cpp names the same seven types, so a record added here
 * belongs there too.
 */
#pragma once
// What the platform's AI assistants (NPCs) did in a repository, one page per
// view, and the role search hits.
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

// `iid` is a 64-bit integer while `pipeline_id` is text. `npc_sha` and `npc_slug` are members
// apart from the row's plain `sha` and `slug`.
QUARN_RECORD(NpcPrRow, "NpcPrRow", (create_time, "create_time", std::string), (iid, "iid", std::int64_t),
             (npc_avatar, "npc_avatar", std::string), (npc_name, "npc_name", std::string),
             (npc_sha, "npc_sha", std::string), (npc_slug, "npc_slug", std::string),
             (pipeline_id, "pipeline_id", std::string), (sha, "sha", std::string), (slug, "slug", std::string),
             (sn, "sn", std::string), (state, "state", std::string), (update_time, "update_time", std::string),
             (visibility, "visibility", std::string));

// `trigger_user_is_npc` is an integer, not a boolean; `status` and `work_mode` are integers too,
// unlike the text `state` of NpcPrRow.
QUARN_RECORD(NpcActionRow, "NpcActionRow", (create_time, "create_time", std::string),
             (dispatch_error, "dispatch_error", std::string), (event, "event", std::string),
             (ignore_code, "ignore_code", std::string), (ignore_reason, "ignore_reason", std::string),
             (iid, "iid", std::int64_t), (npc_avatar, "npc_avatar", std::string), (npc_name, "npc_name", std::string),
             (npc_sha, "npc_sha", std::string), (npc_slug, "npc_slug", std::string),
             (parent_npc_name, "parent_npc_name", std::string), (sha, "sha", std::string), (slug, "slug", std::string),
             (sn, "sn", std::string), (status, "status", std::int64_t),
             (trigger_user_id, "trigger_user_id", std::string),
             (trigger_user_is_npc, "trigger_user_is_npc", std::int64_t),
             (trigger_username, "trigger_username", std::string), (visibility, "visibility", std::string),
             (work_mode, "work_mode", std::int64_t));

// Has no `iid`; it carries `ref` and the pair `before_sha` and `sha` instead.
QUARN_RECORD(NpcCommitRow, "NpcCommitRow", (before_sha, "before_sha", std::string),
             (commits_count, "commits_count", std::int64_t), (create_time, "create_time", std::string),
             (npc_avatar, "npc_avatar", std::string), (npc_name, "npc_name", std::string),
             (npc_sha, "npc_sha", std::string), (npc_slug, "npc_slug", std::string),
             (pipeline_id, "pipeline_id", std::string), (ref, "ref", std::string), (sha, "sha", std::string),
             (slug, "slug", std::string), (sn, "sn", std::string), (visibility, "visibility", std::string));

// The three list results differ only in their row type, so a change to the paging members has to
// be made in all three.
QUARN_RECORD(NpcPrListResult, "NpcPrListResult", (items, "items", std::vector<NpcPrRow>), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (total, "total", std::int64_t));
QUARN_RECORD(NpcActionListResult, "NpcActionListResult", (items, "items", std::vector<NpcActionRow>),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t), (total, "total", std::int64_t));
QUARN_RECORD(NpcCommitListResult, "NpcCommitListResult", (items, "items", std::vector<NpcCommitRow>),
             (page, "page", std::int64_t), (page_size, "page_size", std::int64_t), (total, "total", std::int64_t));

// `score` is the one floating-point member in these records; the counts are 64-bit integers.
QUARN_RECORD(SearchNpcRes, "SearchNpcRes", (avatar, "avatar", std::string), (built_count, "built_count", std::int64_t),
             (name, "name", std::string), (pull_request_created_count, "pull_request_created_count", std::int64_t),
             (pull_request_merged_count, "pull_request_merged_count", std::int64_t), (score, "score", double),
             (slogan, "slogan", std::string), (slug, "slug", std::string));

}  // namespace quarn::api
