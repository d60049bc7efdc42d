#pragma once
// Issue records that the endpoint operations return, in the short form these
// operations need; nested records not yet declared are kept as free JSON so
// that nothing is lost when they are written back. The issue records proper
// extend or replace these declarations.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/records/commit_status.h"
#include "api/records/users.h"
#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

QUARN_RECORD(Label, "Label", (color, "color", std::string), (description, "description", std::string),
             (id, "id", std::string), (name, "name", std::string));

// One group of commit statuses carried by issues, pull requests, reviews and
// comments.
QUARN_RECORD(StatusGroup, "StatusGroup", (annotations, "annotations", std::map<std::string, std::string>),
             (context, "context", std::map<std::string, std::string>), (key, "key", std::map<std::string, std::string>),
             (statuses, "statuses", std::vector<StatusItem>));

QUARN_RECORD(Issue, "Issue", (assignees, "assignees", json::Value), (author, "author", json::Value),
             (closed_at, "closed_at", json::Value), (comment_count, "comment_count", json::Value),
             (created_at, "created_at", json::Value), (ended_at, "ended_at", json::Value),
             (invisible, "invisible", json::Value), (labels, "labels", std::vector<Label>),
             (last_acted_at, "last_acted_at", json::Value), (number, "number", std::string),
             (priority, "priority", std::string), (started_at, "started_at", json::Value),
             (state, "state", json::Value), (state_reason, "state_reason", json::Value), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

QUARN_RECORD(RepoInfo, "RepoInfo", (id, "id", std::string), (name, "name", std::string), (path, "path", std::string),
             (web_url, "web_url", std::string));

QUARN_RECORD(UserIssue, "UserIssue", (assignees, "assignees", json::Value), (author, "author", json::Value),
             (closed_at, "closed_at", json::Value), (comment_count, "comment_count", json::Value),
             (created_at, "created_at", json::Value), (ended_at, "ended_at", json::Value),
             (invisible, "invisible", json::Value), (labels, "labels", std::vector<Label>),
             (last_acted_at, "last_acted_at", json::Value), (number, "number", std::string),
             (priority, "priority", std::string), (repo, "repo", RepoInfo), (started_at, "started_at", json::Value),
             (state, "state", json::Value), (state_reason, "state_reason", json::Value), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

// A single issue; the operations that return it decode it and read no member.
QUARN_RECORD(IssueDetail, "IssueDetail", (assignees, "assignees", json::Value), (author, "author", json::Value),
             (body, "body", json::Value), (labels, "labels", json::Value), (number, "number", json::Value),
             (state, "state", json::Value), (title, "title", json::Value));

QUARN_RECORD(IssueComment, "IssueComment", (author, "author", UserInfo), (body, "body", std::string),
             (created_at, "created_at", std::string), (id, "id", std::string), (reactions, "reactions", json::Value),
             (statuses, "statuses", json::Value), (updated_at, "updated_at", std::string));

// One file that an issue or comment attachment asks an upload address for
// (a request body).
QUARN_RECORD(AssetUploadUrlBody, "AssetUploadUrlBody", (content_type, "content_type", std::string),
             (name, "name", std::string), (size, "size", std::int64_t));

// The platform's grant for uploading one attachment: the bytes go to
// `upload_url`, and `asset_link` is what the issue or comment text refers to.
QUARN_RECORD(IssueAssetUploadURL, "IssueAssetUploadURL", (asset_link, "asset_link", std::string),
             (download_url, "download_url", std::string), (name, "name", std::string), (path, "path", std::string),
             (upload_url, "upload_url", std::string));

}  // namespace quarn::api
