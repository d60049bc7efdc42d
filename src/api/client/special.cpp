/*
 * Builds the URLs and query records of requests that do not follow the usual endpoint pattern,
 * then hands them to the client's helpers. Functions that take a repository pass it through
 * encode_path_param before joining it to base_url, and the two raw file variants share one URL
 * builder. send_raw_request assembles a Request and goes through send_request, where a
 * TransportError becomes an ApiError. page_url stands apart: it rewrites the paging parameters of
 * a URL that already exists.
 */
#include "api/client/special.h"

#include "api/ops/git.h"
#include "api/records/badges.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "api/records/users.h"

namespace quarn::api {

std::string page_url(std::string_view url, std::int64_t page, std::int64_t page_size) {
  url = url.substr(0, url.find('#'));
  std::size_t q = url.find('?');
  std::string out(url.substr(0, q));
  out += '?';
  if (q != std::string_view::npos) {
    std::string_view query = url.substr(q + 1);
    // Copies the pairs to keep, each followed by "&", so the new parameters can be appended
    // directly. For page 2 of size 100, "u?page=3&q=a#x" becomes "u?q=a&page=2&page_size=100".
    // Keys are compared whole, so "per_page" is kept, and empty pairs are dropped.
    while (!query.empty()) {
      std::size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      std::string_view key = pair.substr(0, pair.find('='));
      if (!pair.empty() && key != "page" && key != "page_size") {
        out += pair;
        out += '&';
      }
      // The last pair has to leave here: npos + 1 wraps to 0, so remove_prefix would take nothing
      // off and the loop would not end.
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  out += "page=" + std::to_string(page) + "&page_size=" + std::to_string(page_size);
  return out;
}

std::vector<Commit> list_all_commits(const ApiClient& c, std::string_view repo) {
  // The default query filters nothing itself; paginate_all overwrites its page and page_size
  // before each call.
  return paginate_all(ListCommitsQuery{}, [&](const ListCommitsQuery& q) { return list_commits(c, repo, q); });
}

User get_current_user(const ApiClient& c) { return get_json<User>(c, c.base_url + "/user"); }

namespace {
std::string raw_file_url(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                         std::optional<std::int64_t> max_in_byte) {
  std::string url = c.base_url + "/" + encode_path_param(repo, SegmentKind::Multi, "仓库路径") + "/-/git/raw/" +
                    encode_path_param(ref_and_path, SegmentKind::Multi, "文件路径");
  // Tests for presence, not value, so a limit of 0 is still sent.
  if (max_in_byte) url = with_query(std::move(url), form_encode({{"max_in_byte", std::to_string(*max_in_byte)}}));
  return url;
}
}  // namespace

std::string get_raw_file(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                         std::optional<std::int64_t> max_in_byte) {
  return get_text(c, raw_file_url(c, repo, ref_and_path, max_in_byte));
}

std::string get_raw_file_bytes(const ApiClient& c, std::string_view repo, std::string_view ref_and_path,
                               std::optional<std::int64_t> max_in_byte) {
  return get_bytes(c, raw_file_url(c, repo, ref_and_path, max_in_byte));
}

Content get_file_content(const ApiClient& c, std::string_view path, std::string_view ref) {
  GetContentQuery q;
  q.ref = std::string(ref);
  return get_content(c, c.repo, path, q);
}

std::vector<Badge> list_badges(const ApiClient& c, std::string_view repo) {
  return get_json<std::vector<Badge>>(
      c, c.base_url + "/" + encode_path_param(repo, SegmentKind::Multi, "仓库路径") + "/-/badge/list");
}

std::string get_badge(const ApiClient& c, std::string_view repo, std::string_view sha, std::string_view name,
                      std::optional<std::string_view> branch) {
  std::string url = c.base_url + "/" + encode_path_param(repo, SegmentKind::Multi, "仓库路径") + "/-/badge/git/" +
                    encode_path_param(sha, SegmentKind::Single, "提交 SHA") + "/" +
                    encode_path_param(name, SegmentKind::Multi, "徽章名");
  // An empty branch counts as none given, and the parameter is left out.
  if (branch && !branch->empty()) url += "?branch=" + percent_encode_rfc3986(*branch);
  return get_text(c, url);
}

Response send_raw_request(const ApiClient& c, std::string_view method, std::string_view url, const Headers& headers,
                          std::optional<std::string> body, std::optional<std::string> content_type) {
  Request req;
  req.method = std::string(method);
  req.url = std::string(url);
  req.headers = headers;
  // An empty string is still a body and gets a Content-Type; without a body, `content_type` is
  // ignored.
  if (body) {
    req.headers.emplace_back("Content-Type", content_type ? *content_type : std::string("application/json"));
    req.body = std::move(body);
  }
  return send_request(c.client, req);
}

// A null sink selects the overload of send without one. Exceptions other than TransportError pass
// through unchanged.
Response send_request(const HttpClient& http, const Request& req, BodySink* sink) {
  try {
    return sink ? http.send(req, *sink) : http.send(req);
  } catch (const TransportError& e) {
    throw ApiError::network(e);
  }
}

}  // namespace quarn::api
