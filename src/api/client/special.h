#pragma once
// Requests beside the one-row endpoint operations: the current user, raw
// files, badges and the free-form request of the api command (the page walk
// is in api/client/pagination.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.h"
#include "api/client/pagination.h"
#include "api/records/badges.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "api/records/users.h"

namespace quarn::api {

// Every commit of `repo`, over all pages of list_commits.
std::vector<Commit> list_all_commits(const ApiClient& c, std::string_view repo);

// GET {base}/user as the short identity record (every member required).
User get_current_user(const ApiClient& c);

// A file of a repository as text; `ref_and_path` is "{ref}/{path}".
std::string get_raw_file(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                         std::optional<std::int64_t> max_in_byte = std::nullopt);

// The same file as the bytes received, for files that need not be text.
std::string get_raw_file_bytes(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                               std::optional<std::int64_t> max_in_byte = std::nullopt);

// The content record of `path` at `ref` in the client's own repository.
Content get_file_content(const ApiClient& c, std::string_view path, std::string_view ref);

std::vector<Badge> list_badges(const ApiClient& c, std::string_view repo);

// The badge as the platform answers it (SVG, or JSON for a name ending in ".json").
std::string get_badge(const ApiClient& c, std::string_view repo, std::string_view sha, std::string_view name,
                      std::optional<std::string_view> branch = std::nullopt);

// One request exactly as described, through the client with the default
// headers (a header pair of the same name replaces a default). With a body,
// Content-Type `content_type` (default application/json) follows the pairs.
// Not retried; any status is returned. Transport failures are ApiError Network.
Response send_raw_request(const ApiClient& c, std::string_view method, std::string_view url, const Headers& headers,
                          std::optional<std::string> body = std::nullopt,
                          std::optional<std::string> content_type = std::nullopt);

// Any request on a chosen HTTP client (raw_client for downloads, uploads),
// optionally streaming the answer into `sink`. Transport failures are ApiError
// Network; any status is returned.
Response send_request(const HttpClient& http, const Request& req, BodySink* sink = nullptr);

}  // namespace quarn::api
