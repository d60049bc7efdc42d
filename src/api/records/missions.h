#pragma once
// Missions (project boards): the group's mission list, the filterable fields,
// the views with their configuration, and one page of a mission's issues and
// pull requests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/enums.h"
#include "json/record.h"

namespace quarn::api {

QUARN_TEXT_ENUM(MissionViewType, (Table, "table"), (Board, "board"), (Gantt, "gantt"));
QUARN_TEXT_ENUM(SortOrder, (Asc, "asc"), (Desc, "desc"));
// "equal" and "equals" are two distinct values; each is written back as read.
QUARN_TEXT_ENUM(SelectorOperator, (Equal, "equal"), (Equals, "equals"), (NotEquals, "not_equals"),
                (Contains, "contains"), (ContainsAll, "contains_all"), (NotContains, "not_contains"), (Empty, "empty"),
                (NotEmpty, "not_empty"), (Before, "before"), (After, "after"), (TimeSelector, "time_selector"));
QUARN_TEXT_ENUM(InteractionType, (Radio, "radio"), (Checkbox, "checkbox"), (TimeSelector, "time_selector"));

// The name tables and text lines print (JSON carries the text).
constexpr std::string_view display_name(MissionViewType t) {
  switch (t) {
    case MissionViewType::Table: return "MissionViewTypeTable";
    case MissionViewType::Board: return "MissionViewTypeBoard";
    case MissionViewType::Gantt: return "MissionViewTypeGantt";
  }
  return "";
}

// ---- view configuration -------------------------------------------------------

QUARN_RECORD(MissionViewFieldConfig, "MissionViewFieldConfig", (field, "field", std::string),
             (width, "width", std::int64_t));

QUARN_RECORD(MissionViewSort, "MissionViewSort", (field, "field", std::string), (order, "order", SortOrder));

QUARN_RECORD(MissionViewSelector, "MissionViewSelector", (field, "field", std::string),
             (operator_, "operator", SelectorOperator), (value, "value", std::vector<std::string>));

QUARN_RECORD(MissionViewGroupCustom, "MissionViewGroupCustom", (field, "field", std::string),
             (value, "value", std::vector<json::Value>));

// The platform's own key spellings, "expendedList" included.
QUARN_RECORD(MissionViewGroup, "MissionViewGroup", (customOrders, "customOrders", MissionViewGroupCustom),
             (customVisible, "customVisible", MissionViewGroupCustom),
             (expendedList, "expendedList", std::vector<json::Value>), (field, "field", std::string),
             (order, "order", SortOrder));

QUARN_RECORD(MissionViewConfig, "MissionViewConfig", (fields, "fields", std::vector<MissionViewFieldConfig>),
             (group, "group", MissionViewGroup), (id, "id", std::string),
             (selectors, "selectors", std::vector<MissionViewSelector>), (sorts, "sorts", std::vector<MissionViewSort>),
             (type, "type", MissionViewType));

// ---- missions, fields, views ------------------------------------------------------

QUARN_RECORD(Missions4User, "Missions4User", (access, "access", AccessRole), (created_at, "created_at", std::string),
             (description, "description", std::string), (freeze, "freeze", bool), (id, "id", std::string),
             (name, "name", std::string), (path, "path", std::string), (pinned, "pinned", bool),
             (pinned_time, "pinned_time", std::string), (star_time, "star_time", std::string), (stared, "stared", bool),
             (updated_at, "updated_at", std::string), (visibility_level, "visibility_level", Visibility));

QUARN_RECORD(MissionField, "MissionField", (interaction_type, "interaction_type", InteractionType),
             (name, "name", std::string), (operators, "operators", std::vector<SelectorOperator>),
             (value, "value", std::vector<json::Value>));

QUARN_RECORD(MissionView, "MissionView", (id, "id", std::string), (name, "name", std::string),
             (type, "type", MissionViewType));

// ---- resources ----------------------------------------------------------------------

QUARN_RECORD(MissionUserInfo, "MissionUserInfo", (nickname, "nickname", std::string),
             (username, "username", std::string));

QUARN_RECORD(LabelOptionLite, "LabelOptionLite", (color, "color", std::string), (id, "id", std::string),
             (name, "name", std::string), (slug, "slug", std::string));

QUARN_RECORD(Property, "Property", (key, "key", std::string), (name, "name", std::string), (type, "type", std::string),
             (value, "value", std::string));

QUARN_RECORD(PullRequestResourceReviewer, "PullRequestResourceReviewer", (nickname, "nickname", std::string),
             (review_state, "review_state", std::string), (username, "username", std::string));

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

QUARN_RECORD(MissionResources, "MissionResources", (issues, "issues", std::vector<IssueResource>),
             (next_cursor, "next_cursor", std::string),
             (pull_requests, "pull_requests", std::vector<PullRequestResource>), (total, "total", std::int64_t));

}  // namespace quarn::api
