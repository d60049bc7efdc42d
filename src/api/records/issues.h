#pragma once
// Issue records: issues, their labels, comments, activity, custom properties
// and attachment grants.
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

QUARN_RECORD(Issue, "Issue", (assignees, "assignees", std::vector<UserInfo>), (author, "author", UserInfo),
             (closed_at, "closed_at", std::string), (comment_count, "comment_count", std::int64_t),
             (created_at, "created_at", std::string), (ended_at, "ended_at", std::string),
             (invisible, "invisible", bool), (labels, "labels", std::vector<Label>),
             (last_acted_at, "last_acted_at", std::string), (number, "number", std::string),
             (priority, "priority", std::string), (started_at, "started_at", std::string),
             (state, "state", std::string), (state_reason, "state_reason", std::string), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

QUARN_RECORD(RepoInfo, "RepoInfo", (id, "id", std::string), (name, "name", std::string), (path, "path", std::string),
             (web_url, "web_url", std::string));

// An issue of the signed-in user's list across repositories: an Issue with
// the repository it belongs to.
QUARN_RECORD(UserIssue, "UserIssue", (assignees, "assignees", std::vector<UserInfo>), (author, "author", UserInfo),
             (closed_at, "closed_at", std::string), (comment_count, "comment_count", std::int64_t),
             (created_at, "created_at", std::string), (ended_at, "ended_at", std::string),
             (invisible, "invisible", bool), (labels, "labels", std::vector<Label>),
             (last_acted_at, "last_acted_at", std::string), (number, "number", std::string),
             (priority, "priority", std::string), (repo, "repo", RepoInfo), (started_at, "started_at", std::string),
             (state, "state", std::string), (state_reason, "state_reason", std::string), (title, "title", std::string),
             (updated_at, "updated_at", std::string));

// A label as applied to one issue or pull request, with who made and who
// applied it.
QUARN_RECORD(LabelInfo, "LabelInfo", (applied_by, "applied_by", UserInfo), (color, "color", std::string),
             (creator, "creator", UserInfo), (description, "description", std::string), (id, "id", std::string),
             (name, "name", std::string));

// One custom property value of an issue; every member is text whatever the
// property's kind.
QUARN_RECORD(IssueProperty, "IssueProperty", (key, "key", std::string), (name, "name", std::string),
             (type, "type", std::string), (value, "value", std::string));

// The status checks attached to an issue, pull request, review or comment.
using StatusMap = std::map<std::string, std::vector<StatusGroup>>;

// One whole issue, as fetching, creating and updating answer it.
QUARN_RECORD(IssueDetail, "IssueDetail", (assignees, "assignees", std::vector<UserInfo>), (author, "author", UserInfo),
             (body, "body", std::string), (closed_at, "closed_at", std::string),
             (comment_count, "comment_count", std::int64_t), (created_at, "created_at", std::string),
             (ended_at, "ended_at", std::string), (invisible, "invisible", bool),
             (labels, "labels", std::vector<LabelInfo>), (last_acted_at, "last_acted_at", std::string),
             (number, "number", std::string), (priority, "priority", std::string),
             (properties, "properties", std::vector<IssueProperty>), (started_at, "started_at", std::string),
             (state, "state", std::string), (state_reason, "state_reason", std::string),
             (statuses, "statuses", StatusMap), (title, "title", std::string), (updated_at, "updated_at", std::string));

// One kind of reaction on a comment.
QUARN_RECORD(VcsBffApiSceneReaction, "VcsBffApiSceneReaction", (count, "count", std::int64_t),
             (has_reacted, "has_reacted", bool), (reaction, "reaction", std::string),
             (top_users, "top_users", std::vector<UserInfo>));

QUARN_RECORD(IssueComment, "IssueComment", (author, "author", UserInfo), (body, "body", std::string),
             (created_at, "created_at", std::string), (id, "id", std::string),
             (reactions, "reactions", std::vector<VcsBffApiSceneReaction>), (statuses, "statuses", StatusMap),
             (updated_at, "updated_at", std::string));

// One event of an issue's timeline; the payload's shape depends on `type`.
QUARN_RECORD(IssueActivity, "IssueActivity", (actor, "actor", UserInfo),
             (actor_access_role, "actor_access_role", std::string), (created_at, "created_at", std::string),
             (id, "id", std::string), (payload, "payload", json::Value), (submitted_at, "submitted_at", std::string),
             (type, "type", std::string));

QUARN_RECORD(IssuePropertyUpdateResult, "IssuePropertyUpdateResult", (failed_count, "failed_count", std::int64_t),
             (failed_keys, "failed_keys", std::vector<std::string>), (success_count, "success_count", std::int64_t));

// One file that an issue or comment attachment asks an upload address for
// (a request body).
QUARN_RECORD(AssetUploadUrlBody, "AssetUploadUrlBody", (content_type, "content_type", std::string),
             (name, "name", std::string), (size, "size", std::int64_t));

// The platform's grant for uploading one attachment: the bytes go to
// `upload_url`, and `asset_link` is what the issue or comment text refers to.
QUARN_RECORD(IssueAssetUploadURL, "IssueAssetUploadURL", (asset_link, "asset_link", std::string),
             (download_url, "download_url", std::string), (name, "name", std::string), (path, "path", std::string),
             (upload_url, "upload_url", std::string));

// The platform's grant for a set of attachments of a new issue.
QUARN_RECORD(AssetGroup, "AssetGroup", (asset_group_id, "asset_group_id", std::string),
             (file_upload_urls, "file_upload_urls", std::vector<IssueAssetUploadURL>),
             (image_upload_urls, "image_upload_urls", std::vector<IssueAssetUploadURL>));

// The request for the grants of a new issue's attachments.
QUARN_RECORD(AssetGroupBody, "AssetGroupBody", (file_assets, "file_assets", std::vector<AssetUploadUrlBody>),
             (image_assets, "image_assets", std::vector<AssetUploadUrlBody>));

}  // namespace quarn::api
