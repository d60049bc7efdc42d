#pragma once
// Repository badges: the list entries, one badge's data and the upload answer.
#include <string>
#include <vector>

#include "json/record.h"

namespace quarn::api {

QUARN_RECORD(BadgeGroup, "BadgeGroup", (status, "status", std::string), (type, "type", std::string),
             (typeEn, "typeEn", std::string));

QUARN_RECORD(Badge, "Badge", (desc, "desc", std::string), (group, "group", BadgeGroup), (link, "link", std::string),
             (name, "name", std::string), (type, "type", std::string), (url, "url", std::string));

// Declared with `message` before `logo`, as the platform orders them.
QUARN_RECORD(GetBadgeResult, "GetBadgeResult", (color, "color", std::string), (label, "label", std::string),
             (link, "link", std::string), (links, "links", std::vector<std::string>), (message, "message", std::string),
             (logo, "logo", std::string));

QUARN_RECORD(UploadBadgeResult, "UploadBadgeResult", (latest_url, "latest_url", std::string),
             (url, "url", std::string));

}  // namespace quarn::api
