/*
 * Declares the JSON records that surround one repository record, and offers helpers that write
 * some of them back as single members. Records are declared before the ones that hold them, since
 * a member type must already be known: Week comes before ContributorTrend, which comes before
 * RepoContribTrend. Readers and writers are produced from the list in repo_details.cpp, so a new
 * record has to be named there too. The serialize helpers all go through detail::put_member and
 * differ only in key and value type.
 */
#pragma once
// The surroundings of one repository: forks, stargazers, stored assets, issue
// property definitions, languages, displayed modules, fork origin and the
// contribution trend.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/enums.h"
#include "api/records/users.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

QUARN_RECORD(Forks, "Forks", (created_at, "created_at", std::string), (fork_count, "fork_count", std::int64_t),
             (freeze, "freeze", bool), (nickname, "nickname", std::string), (path, "path", std::string),
             (user_freeze, "user_freeze", bool), (user_lock, "user_lock", bool), (username, "username", std::string));

// `fork_tree_count` is a number of its own, not computed from `forks`. The list is flat: a Forks
// entry holds no further entries.
QUARN_RECORD(ListForks, "ListForks", (fork_tree_count, "fork_tree_count", std::int64_t),
             (forks, "forks", std::vector<Forks>));

QUARN_RECORD(RepoStarUsers, "RepoStarUsers", (my_follow_count, "my_follow_count", std::int64_t),
             (total, "total", std::int64_t), (users, "users", std::vector<StarUser>));

QUARN_RECORD(AssetRecords, "AssetRecords", (created_at, "created_at", std::string), (id, "id", std::string),
             (origin_path, "origin_path", std::string), (path, "path", std::string),
             (record_type, "record_type", AssetRecordType), (referer, "referer", std::string),
             (size_in_byte, "size_in_byte", std::int64_t));

QUARN_RECORD(RepoProperty, "RepoProperty", (key, "key", std::string), (name, "name", std::string),
             (type, "type", std::string), (visible, "visible", bool));

QUARN_RECORD(RepoLanguage, "RepoLanguage", (color, "color", std::string), (language, "language", std::string));

QUARN_RECORD(RepoDisplayModule, "RepoDisplayModule", (activity, "activity", bool), (contributors, "contributors", bool),
             (release, "release", bool));

// The repository records hold this as `forked_from_repo`, the key that serialize_slugs_field
// writes. `freeze` and `root_freeze` are separate flags and must not be read for each other.
QUARN_RECORD(Slugs, "Slugs", (created_at, "created_at", std::string), (freeze, "freeze", bool),
             (path, "path", std::string), (resource_id, "resource_id", std::int64_t),
             (resource_type, "resource_type", ResourceType), (root_freeze, "root_freeze", bool),
             (root_id, "root_id", std::int64_t), (updated_at, "updated_at", std::string));

QUARN_RECORD(Meta, "Meta", (gen_branch, "gen_branch", std::string), (gen_hash, "gen_hash", std::string),
             (updated_at, "updated_at", std::string));

// Not interchangeable with UserInfo: the key here is `user_name`, while UserInfo uses `username`.
QUARN_RECORD(Author, "Author", (email, "email", std::string), (user_name, "user_name", std::string));

// Shared by `repo_data` and each contributor's `weeks`, so a change here alters both lists.
QUARN_RECORD(Week, "Week", (a, "a", std::int64_t), (c, "c", std::int64_t), (d, "d", std::int64_t),
             (w, "w", std::int64_t));

QUARN_RECORD(ContributorTrend, "ContributorTrend", (author, "author", Author),
             (commit_count, "commit_count", std::int64_t), (weeks, "weeks", std::vector<Week>));

QUARN_RECORD(RepoContribTrend, "RepoContribTrend", (meta, "meta", Meta), (repo_data, "repo_data", std::vector<Week>),
             (user_total, "user_total", std::int64_t), (users_data, "users_data", std::vector<ContributorTrend>),
             (week_total, "week_total", std::int64_t), (with_line_counts, "with_line_counts", bool));

// Writers of one nested member into an object under construction. Callers
// call them for present members only; an absent one is written as null.
namespace detail {
template <class T>
void put_member(json::Object& o, std::string_view key, const std::optional<T>& v) {
  // insert_or_assign replaces a value already stored under the key: writing `languages` twice
  // leaves one entry, holding the second value.
  o.insert_or_assign(std::string(key), v ? json::to_value(*v) : json::Value());
}
}  // namespace detail

// Under `languages` or `second_languages`.
inline void serialize_repo_language_field(json::Object& o, std::string_view key, const std::optional<RepoLanguage>& v) {
  detail::put_member(o, key, v);
}
inline void serialize_display_module_field(json::Object& o, const std::optional<RepoDisplayModule>& v) {
  detail::put_member(o, "display_module", v);
}
inline void serialize_slugs_field(json::Object& o, const std::optional<Slugs>& v) {
  detail::put_member(o, "forked_from_repo", v);
}
// Under `repo_data` or `weeks`.
inline void serialize_week_list_field(json::Object& o, std::string_view key,
                                      const std::optional<std::vector<Week>>& v) {
  detail::put_member(o, key, v);
}

}  // namespace quarn::api
