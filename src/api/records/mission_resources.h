#pragma once
// The issues and pull requests of a mission (project board) as resources of
// one page of the mission's resource list, with their mission-form users,
// labels and custom property values.
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

// A user as the mission records carry one.
QUARN_RECORD(MissionUserInfo, "MissionUserInfo", (nickname, "nickname", std::string),
             (username, "username", std::string));

// A label as carried on a mission resource.
QUARN_RECORD(LabelOptionLite, "LabelOptionLite", (color, "color", std::string), (id, "id", std::string),
             (name, "name", std::string), (slug, "slug", std::string));

// One custom property value of a mission resource (all texts, whatever the kind).
QUARN_RECORD(Property, "Property", (key, "key", std::string), (name, "name", std::string), (type, "type", std::string),
             (value, "value", std::string));

QUARN_RECORD(IssueResource, "IssueResource", (assignees, "assignees", std::vector<MissionUserInfo>),
             (author, "author", MissionUserInfo), (closed_at, "closed_at", std::string),
             (comment_count, "comment_count", std::int64_t), (created_at, "created_at", std::string),
             (ended_at, "ended_at", std::string), (id, "id", std::string), (invisible, "invisible", bool),
             (labels, "labels", std::vector<LabelOptionLite>), (last_acted_at, "last_acted_at", std::string),
             (number, "number", std::string), (priority, "priority", std::string),
             (properties, "properties", std::vector<Property>), (repo_slug, "repo_slug", std::string),
             (started_at, "started_at", std::string), (state, "state", std::string),
             (state_reason, "state_reason", std::string), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

// A reviewer of a mission's pull request; the names are its own members.
QUARN_RECORD(PullRequestResourceReviewer, "PullRequestResourceReviewer", (nickname, "nickname", std::string),
             (review_state, "review_state", std::string), (username, "username", std::string));

QUARN_RECORD(PullRequestResource, "PullRequestResource", (assignees, "assignees", std::vector<MissionUserInfo>),
             (author, "author", MissionUserInfo), (base_repo_ref, "base_repo_ref", std::string),
             (blocked_on, "blocked_on", std::string), (comment_count, "comment_count", std::int64_t),
             (commit_count, "commit_count", std::int64_t), (created_at, "created_at", std::string),
             (file_count, "file_count", std::int64_t), (head_repo_ref, "head_repo_ref", std::string),
             (id, "id", std::string), (is_merged, "is_merged", bool), (is_ready_for_merge, "is_ready_for_merge", bool),
             (labels, "labels", std::vector<LabelOptionLite>), (last_acted_at, "last_acted_at", std::string),
             (merge_style, "merge_style", std::string), (mergeable_state, "mergeable_state", std::string),
             (number, "number", std::string), (properties, "properties", std::vector<Property>),
             (repo_slug, "repo_slug", std::string), (reviewers, "reviewers", std::vector<PullRequestResourceReviewer>),
             (state, "state", std::string), (status_check_commit_sha, "status_check_commit_sha", std::string),
             (title, "title", std::string), (updated_at, "updated_at", std::string));

}  // namespace quarn::api
