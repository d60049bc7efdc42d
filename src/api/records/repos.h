/*
 * Declares three repository records, the two ranking answers that go with them, and thin inline
 * functions that read them from a json::Reader or turn them into a json::Value. The three
 * repository records share no base type: each repeats the common members in full, so a change to a
 * common member has to be made three times. Nested parts such as RepoDisplayModule, RepoLanguage
 * and Slugs come from repo_details.h. The inline functions only fix the record type for json::read
 * or json::to_value, whose per-record code is compiled through repos.cpp.
 */
#pragma once
// Repository records: the repository as listed (base), as seen by a user, and
// as ranked, with the ranking answers.
#include <cstdint>
#include <string>
#include <vector>

#include "api/records/enums.h"
#include "api/records/repo_details.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

// These 32 members also appear in Repos4User and RankDetailWithIncr. Some names mislead about the
// type: `languages` and `second_languages` each hold one RepoLanguage, not a list, `language` is a
// plain string, and `topics` is a single string as well. `tags` keeps its elements as raw
// json::Value, so code that uses one must check its kind first. `last_updated_at` has the type
// json::NullableTime, while `created_at` and `updated_at` are strings, so they can't be handled by
// the same code.
QUARN_RECORD(Repos4UserBase, "Repos4UserBase", (created_at, "created_at", std::string),
             (description, "description", std::string), (display_module, "display_module", RepoDisplayModule),
             (flags, "flags", std::string), (fork_count, "fork_count", std::int64_t),
             (forked_from_repo, "forked_from_repo", Slugs), (freeze, "freeze", bool), (id, "id", std::string),
             (language, "language", std::string), (languages, "languages", RepoLanguage),
             (last_update_nickname, "last_update_nickname", std::string),
             (last_update_username, "last_update_username", std::string),
             (last_updated_at, "last_updated_at", json::NullableTime), (license, "license", std::string),
             (mark_count, "mark_count", std::int64_t), (name, "name", std::string),
             (npc_builded_count, "npc_builded_count", std::int64_t),
             (npc_created_pull_count, "npc_created_pull_count", std::int64_t),
             (npc_merged_pull_count, "npc_merged_pull_count", std::int64_t),
             (open_issue_count, "open_issue_count", std::int64_t),
             (open_pull_request_count, "open_pull_request_count", std::int64_t), (path, "path", std::string),
             (second_languages, "second_languages", RepoLanguage), (site, "site", std::string),
             (skill_scan_status, "skill_scan_status", std::string), (star_count, "star_count", std::int64_t),
             (status, "status", RepoStatus), (tags, "tags", std::vector<json::Value>), (topics, "topics", std::string),
             (updated_at, "updated_at", std::string), (visibility_level, "visibility_level", Visibility),
             (web_url, "web_url", std::string));

// Adds five members to those of Repos4UserBase: `access`, `pinned`, `pinned_time`, `star_time` and
// `stared`. The spelling `stared` is the JSON key itself, so correcting it in the string would
// stop the member from matching. There is no conversion to or from the base record here; copying
// between them has to go member by member.
QUARN_RECORD(Repos4User, "Repos4User", (access, "access", AccessRole), (created_at, "created_at", std::string),
             (description, "description", std::string), (display_module, "display_module", RepoDisplayModule),
             (flags, "flags", std::string), (fork_count, "fork_count", std::int64_t),
             (forked_from_repo, "forked_from_repo", Slugs), (freeze, "freeze", bool), (id, "id", std::string),
             (language, "language", std::string), (languages, "languages", RepoLanguage),
             (last_update_nickname, "last_update_nickname", std::string),
             (last_update_username, "last_update_username", std::string),
             (last_updated_at, "last_updated_at", json::NullableTime), (license, "license", std::string),
             (mark_count, "mark_count", std::int64_t), (name, "name", std::string),
             (npc_builded_count, "npc_builded_count", std::int64_t),
             (npc_created_pull_count, "npc_created_pull_count", std::int64_t),
             (npc_merged_pull_count, "npc_merged_pull_count", std::int64_t),
             (open_issue_count, "open_issue_count", std::int64_t),
             (open_pull_request_count, "open_pull_request_count", std::int64_t), (path, "path", std::string),
             (pinned, "pinned", bool), (pinned_time, "pinned_time", std::string),
             (second_languages, "second_languages", RepoLanguage), (site, "site", std::string),
             (skill_scan_status, "skill_scan_status", std::string), (star_count, "star_count", std::int64_t),
             (star_time, "star_time", std::string), (stared, "stared", bool), (status, "status", RepoStatus),
             (tags, "tags", std::vector<json::Value>), (topics, "topics", std::string),
             (updated_at, "updated_at", std::string), (visibility_level, "visibility_level", Visibility),
             (web_url, "web_url", std::string));

// Adds `increase_fork`, `increase_star`, `stared` and `weight_score` to the members of
// Repos4UserBase. It has `stared` in common with Repos4User but none of `access`, `pinned`,
// `pinned_time` or `star_time`. The increases stand beside `fork_count` and `star_count` as
// separate numbers; nothing here derives one from the other.
QUARN_RECORD(RankDetailWithIncr, "RankDetailWithIncr", (created_at, "created_at", std::string),
             (description, "description", std::string), (display_module, "display_module", RepoDisplayModule),
             (flags, "flags", std::string), (fork_count, "fork_count", std::int64_t),
             (forked_from_repo, "forked_from_repo", Slugs), (freeze, "freeze", bool), (id, "id", std::string),
             (increase_fork, "increase_fork", std::int64_t), (increase_star, "increase_star", std::int64_t),
             (language, "language", std::string), (languages, "languages", RepoLanguage),
             (last_update_nickname, "last_update_nickname", std::string),
             (last_update_username, "last_update_username", std::string),
             (last_updated_at, "last_updated_at", json::NullableTime), (license, "license", std::string),
             (mark_count, "mark_count", std::int64_t), (name, "name", std::string),
             (npc_builded_count, "npc_builded_count", std::int64_t),
             (npc_created_pull_count, "npc_created_pull_count", std::int64_t),
             (npc_merged_pull_count, "npc_merged_pull_count", std::int64_t),
             (open_issue_count, "open_issue_count", std::int64_t),
             (open_pull_request_count, "open_pull_request_count", std::int64_t), (path, "path", std::string),
             (second_languages, "second_languages", RepoLanguage), (site, "site", std::string),
             (skill_scan_status, "skill_scan_status", std::string), (star_count, "star_count", std::int64_t),
             (stared, "stared", bool), (status, "status", RepoStatus), (tags, "tags", std::vector<json::Value>),
             (topics, "topics", std::string), (updated_at, "updated_at", std::string),
             (visibility_level, "visibility_level", Visibility), (web_url, "web_url", std::string),
             (weight_score, "weight_score", std::int64_t));

// This `updated_at` belongs to the ranking as a whole; each entry of `rank_list` carries its own
// `updated_at` for the repository.
QUARN_RECORD(GetRankResult, "GetRankResult", (rank_list, "rank_list", std::vector<RankDetailWithIncr>),
             (updated_at, "updated_at", std::string));

// Here `language` is a list of strings, unlike the single string of the same name in the
// repository records. Code that handles both must not share one reader for that key.
QUARN_RECORD(RankLanguageList, "RankLanguageList", (date, "date", std::string),
             (language, "language", std::vector<std::string>), (rank_type, "rank_type", std::string));

// Readers of one record at the reader's position (the rest of the text is the
// caller's), and the output writers of the repository commands.
inline Repos4User deserialize_repos4_user(json::Reader& r) { return json::read<Repos4User>(r); }
// The result has no place for the per-user members such as `access` or `pinned`; callers that need
// them must use deserialize_repos4_user.
inline Repos4UserBase deserialize_repos4_user_base(json::Reader& r) { return json::read<Repos4UserBase>(r); }
inline RankDetailWithIncr deserialize_rank_detail_with_incr(json::Reader& r) {
  return json::read<RankDetailWithIncr>(r);
}
// Reads the whole ranking, entries included, in one call; deserialize_rank_detail_with_incr is for
// a reader that already stands at a single entry.
inline GetRankResult deserialize_get_rank_result(json::Reader& r) { return json::read<GetRankResult>(r); }
inline RankLanguageList deserialize_rank_language_list(json::Reader& r) { return json::read<RankLanguageList>(r); }

// Builds a JSON value, not text, so the caller can still add or change members before it is
// printed. The argument is left unchanged.
inline json::Value serialize_repos4_user(const Repos4User& v) { return json::to_value(v); }
inline json::Value serialize_repos4_user_base(const Repos4UserBase& v) { return json::to_value(v); }

}  // namespace quarn::api
