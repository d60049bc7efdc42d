/*
 * Describes the requests that list, create, change and delete a repository's labels, and the one
 * that lists an issue's labels. A record or row added here must also be named in repo_labels.cpp,
 * where the codecs and rows are compiled.
 */
#pragma once
// Repository labels.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/endpoint.h"
#include "api/records/issues.h"

namespace quarn::api {

QUARN_RECORD(ListLabelsQuery, "ListLabelsQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (keyword, "keyword", std::string));

QUARN_RECORD(CreateLabelBody, "CreateLabelBody", (color, "color", std::string),
             (description, "description", std::string), (name, "name", std::string));

// The current name travels in the path, the new one in the body.
QUARN_RECORD(UpdateLabelBody, "UpdateLabelBody", (color, "color", std::string),
             (description, "description", std::string), (new_name, "new_name", std::string));

QUARN_OP(create_label, POST, "{}/{}/-/labels", (Repo), NoQuery, CreateLabelBody, Label);
QUARN_OP(list_labels, GET, "{}/{}/-/labels", (Repo), ListLabelsQuery, NoBody, std::vector<Label>);
// Shares its address with update_label, so after a rename both need the new name in the path.
QUARN_OP(delete_label, DELETE, "{}/{}/-/labels/{}", (Repo, LabelName), NoQuery, NoBody, void);
// Pages with PageQuery, so the keyword filter of list_labels is not available here.
QUARN_OP(list_issue_labels, GET, "{}/{}/-/issues/{}/labels", (Repo, IntNumber), PageQuery, NoBody, std::vector<Label>);
QUARN_OP(update_label, PATCH, "{}/{}/-/labels/{}", (Repo, LabelName), NoQuery, UpdateLabelBody, Label);

}  // namespace quarn::api
