#pragma once
// Requests beside the one-row endpoint operations: the page walk, the current
// user, raw files, badges and the free-form request of the api command.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/client/client.h"
#include "api/records/badges.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "api/records/users.h"

namespace quarn::api {

inline constexpr std::int64_t kPageSize = 100;

// Calls fetch(page, page_size) for page 1, 2, ... with page size 100 until a
// page holds fewer than 100 items, or until a page equals the one before it
// (a platform that ignores the page parameter would otherwise be walked
// forever; the repeat is not added again). Returns every item in page order.
// The first error ends the walk and is passed on.
template <class Fetch>
auto paginate(Fetch&& fetch) -> std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))> {
  using List = std::decay_t<decltype(fetch(std::int64_t{1}, std::int64_t{1}))>;
  List all;
  List previous;
  for (std::int64_t page = 1;; ++page) {
    List items = fetch(page, kPageSize);
    std::size_t n = items.size();
    if constexpr (std::equality_comparable<List>) {
      if (page > 1 && n > 0 && items == previous) return all;
    }
    if (n < static_cast<std::size_t>(kPageSize)) {
      all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
      return all;
    }
    all.insert(all.end(), items.begin(), items.end());
    previous = std::move(items);
  }
}

// `url` with page=N&page_size=S in its query, replacing any page or
// page_size already there. A fragment is dropped (it is never sent), so the
// parameters can never end up after a "#".
std::string page_url(std::string_view url, std::int64_t page, std::int64_t page_size);

// The same walk for a list operation whose query record has `page` and
// `page_size`: fetch(query) is called with those two set on a copy of `query`.
template <class Query, class Fetch>
auto paginate_all(Query query, Fetch&& fetch) -> std::decay_t<decltype(fetch(query))> {
  return paginate([&](std::int64_t page, std::int64_t size) {
    query.page = page;
    query.page_size = size;
    return fetch(static_cast<const Query&>(query));
  });
}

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
