/*
 * Models project boards and the ways they are viewed. The enumerations come first because the
 * records use them as member types. MissionViewConfig gathers the columns, grouping, filters and
 * sorts of one view, each a record declared above it, while MissionView only identifies a view.
 * MissionResources is one page of a mission's content, built from the records in
 * mission_resources.h.
 */
#pragma once
// Missions (project boards): the group's mission list, the filterable fields,
// the views with their configuration, and one page of a mission's issues and
// pull requests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/enums.h"
#include "api/records/mission_resources.h"
#include "json/record.h"

namespace quarn::api {

// A new view type also needs a case in display_name below.
QUARN_TEXT_ENUM(MissionViewType, (Table, "table"), (Board, "board"), (Gantt, "gantt"));
// Shared by MissionViewSort and MissionViewGroup, so a change here affects both.
QUARN_TEXT_ENUM(SortOrder, (Asc, "asc"), (Desc, "desc"));
// "equal" and "equals" are two distinct values; each is written back as read.
QUARN_TEXT_ENUM(SelectorOperator, (Equal, "equal"), (Equals, "equals"), (NotEquals, "not_equals"),
                (Contains, "contains"), (ContainsAll, "contains_all"), (NotContains, "not_contains"), (Empty, "empty"),
                (NotEmpty, "not_empty"), (Before, "before"), (After, "after"), (TimeSelector, "time_selector"));
// "time_selector" is also a SelectorOperator text; the two enumerators are unrelated types and do
// not compare with each other.
QUARN_TEXT_ENUM(InteractionType, (Radio, "radio"), (Checkbox, "checkbox"), (TimeSelector, "time_selector"));

// The name tables and text lines print (JSON carries the text).
constexpr std::string_view display_name(MissionViewType t) {
  // There is no default case, so compilers that warn about unhandled enumerators can point out a
  // missing one. Board gives "MissionViewTypeBoard" here but "board" in JSON. The views refer to
  // string literals and stay valid for the whole run.
  switch (t) {
    case MissionViewType::Table: return "MissionViewTypeTable";
    case MissionViewType::Board: return "MissionViewTypeBoard";
    case MissionViewType::Gantt: return "MissionViewTypeGantt";
  }
  // Reached only when `t` holds a number outside the listed enumerators, for example after a cast;
  // without it the function would run off its end.
  return "";
}

// ---- view configuration -------------------------------------------------------

QUARN_RECORD(MissionViewFieldConfig, "MissionViewFieldConfig", (field, "field", std::string),
             (width, "width", std::int64_t));

QUARN_RECORD(MissionViewSort, "MissionViewSort", (field, "field", std::string), (order, "order", SortOrder));

// `operator` is a C++ keyword, hence `operator_` for the member. The value is a list even for a
// single operand: {"field": "state", "operator": "not_equals", "value": ["closed"]} corresponds to
// SelectorOperator::NotEquals with a one-element vector.
QUARN_RECORD(MissionViewSelector, "MissionViewSelector", (field, "field", std::string),
             (operator_, "operator", SelectorOperator), (value, "value", std::vector<std::string>));

// The elements are free JSON and may differ in kind within one list, so check each one before
// reading it as text. MissionViewGroup uses this type for both its custom order and its custom
// visibility.
QUARN_RECORD(MissionViewGroupCustom, "MissionViewGroupCustom", (field, "field", std::string),
             (value, "value", std::vector<json::Value>));

// The platform's own key spellings, "expendedList" included.
QUARN_RECORD(MissionViewGroup, "MissionViewGroup", (customOrders, "customOrders", MissionViewGroupCustom),
             (customVisible, "customVisible", MissionViewGroupCustom),
             (expendedList, "expendedList", std::vector<json::Value>), (field, "field", std::string),
             (order, "order", SortOrder));

// Carries the view's id and type but no name; the name is in MissionView.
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

// `operators` uses the same enumeration as the filters in MissionViewSelector, so an entry can be
// copied straight into `operator_`.
QUARN_RECORD(MissionField, "MissionField", (interaction_type, "interaction_type", InteractionType),
             (name, "name", std::string), (operators, "operators", std::vector<SelectorOperator>),
             (value, "value", std::vector<json::Value>));

// The short form of a view, without its columns, filters or sorts; those are in MissionViewConfig.
QUARN_RECORD(MissionView, "MissionView", (id, "id", std::string), (name, "name", std::string),
             (type, "type", MissionViewType));

// ---- resources: the issue and pull-request resources are in mission_resources.h

QUARN_RECORD(MissionResources, "MissionResources", (issues, "issues", std::vector<IssueResource>),
             (next_cursor, "next_cursor", std::string),
             (pull_requests, "pull_requests", std::vector<PullRequestResource>), (total, "total", std::int64_t));

}  // namespace quarn::api
