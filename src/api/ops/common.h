#pragma once
// Query and body records shared by several operation areas.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"

namespace quarn::api {

QUARN_RECORD(PageQuery, "PageQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t));

QUARN_RECORD(AssigneesBody, "AssigneesBody", (assignees, "assignees", std::vector<std::string>));

QUARN_RECORD(CreateCommentBody, "CreateCommentBody", (body, "body", std::string), (work_mode, "work_mode", bool));

}  // namespace quarn::api
