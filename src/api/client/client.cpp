/*
 * Builds the client's state and carries a request from URL to response. GETs take the retrying
 * path and other methods the single-send path, and both meet in send_api, which turns a body cut
 * off after the head into a response carrying body_error. Callers judge the status first, then
 * body_error, and only then use the body. TransportError stays internal to the two send functions,
 * which rethrow it as ApiError.
 */
#include "api/client/client.h"

#include <chrono>

#include "json/record_codec.h"
#include "util/log.h"
#include "util/pause.h"

namespace quarn::api {

ApiClient create_api_client(std::string_view api_base, std::string_view web_base, std::string_view token,
                            std::string_view repo) {
  Headers defaults{{"Accept", std::string(kMediaType)}};
  if (!token.empty()) {
    // The header value is checked before a client exists, so a token that cannot be sent fails
    // here and not at the first request.
    std::string bearer = "Bearer " + std::string(token);
    if (!valid_header_value(bearer)) throw ApiError::auth("failed to parse header value");
    defaults.emplace_back("Authorization", std::move(bearer));
  }
  ApiClient c;
  std::string_view base = api_base;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  c.base_url = std::string(base);
  c.web_url = std::string(web_base);
  c.token = std::string(token);
  c.repo = std::string(repo);
  c.client = HttpClient(std::move(defaults));
  // Built without the defaults, so neither the Accept header nor the bearer token is attached to
  // what it sends.
  c.raw_client = HttpClient();
  return c;
}

namespace {

constexpr int kMaxAttempt = 3;
constexpr int kDelaysMs[] = {100, 500, 1000};

// Attempt 1 maps to index 0 (100 ms) and attempt 3 to index 2 (1000 ms); the clamps keep other
// values inside the table.
int retry_delay_ms(int attempt) {
  int i = attempt - 1;
  if (i < 0) i = 0;
  if (i > 2) i = 2;
  return kDelaysMs[i];
}

// One send on `client`. A body that broke off after the final head is handed
// back as that head with an unreadable body, the way a streaming client sees
// it: what that means depends on the status.
Response send_api(const ApiClient& c, const Request& req) {
  try {
    return c.client.send(req);
  } catch (const TransportError& e) {
    // Without a head there is no status to judge, so the failure goes on to the caller as a failed
    // send.
    if (!e.has_head()) throw;
    Response r;
    r.status = e.head_status();
    r.headers = e.head_headers();
    r.url = e.url();
    r.body_error = e;
    return r;
  }
}

}  // namespace

Response send_with_retry(const ApiClient& c, const std::string& url) {
  std::optional<ApiError> remembered;
  // Attempt 0 is the first send, not a retry, so a GET that keeps failing waits 100 + 500 + 1000 =
  // 1600 ms in total.
  for (int attempt = 0; attempt <= kMaxAttempt; ++attempt) {
    if (attempt > 0) {
      int ms = retry_delay_ms(attempt);
      log::warn("quarn_api::client", "请求失败，{}ms 后第 {} 次重试...", ms, attempt);
      util::pause_for(util::Wait::ApiRetry, std::chrono::milliseconds(ms));
    }
    Request req;
    req.method = "GET";
    req.url = url;
    Response resp;
    try {
      resp = send_api(c, req);
    } catch (const TransportError& e) {
      if (attempt < kMaxAttempt && !e.is_builder()) {
        remembered = ApiError::network(e);
        continue;
      }
      throw ApiError::network(e);
    }
    // False on attempt 3, so a last 5xx answer is returned like any other status and the caller
    // maps it to an error.
    if (resp.status >= 500 && attempt < kMaxAttempt) {
      auto trace = extract_trace_id(resp);
      remembered = ApiError::http_status(resp.status, resp.text(), std::move(trace));
      continue;
    }
    return resp;
  }
  if (remembered) throw *remembered;
  throw ApiError::api("重试次数用尽");
}

Response send_once(const ApiClient& c, std::string_view method, const std::string& url,
                   std::optional<std::string> json_body) {
  Request req;
  req.method = std::string(method);
  req.url = url;
  if (json_body) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = std::move(json_body);
  }
  try {
    return send_api(c, req);
  } catch (const TransportError& e) {
    // Not repeated: a send that failed may still have reached the server, and a second POST could
    // act twice.
    throw ApiError::network(e);
  }
}

void ensure_success(Response resp) {
  if (!resp.is_success()) throw map_http_error(std::move(resp));
}

namespace detail {
// Invalid UTF-8 gives an empty view, which never equals "null", so decode_body hands such a body
// to the decoder unchanged. The result points into `body`.
std::string_view trimmed_if_utf8(std::string_view body) {
  if (!util::is_valid_utf8(body)) return {};
  return util::trim_unicode_space(body);
}
}  // namespace detail

std::string get_text(const ApiClient& c, const std::string& url) {
  Response resp = send_with_retry(c, url);
  if (!resp.is_success()) throw map_http_error(std::move(resp));
  // Checked after the status, so a 404 whose body broke off is still reported as not found.
  if (resp.body_error) throw ApiError::network(*resp.body_error);
  return resp.text();
}

std::string get_bytes(const ApiClient& c, const std::string& url) {
  Response resp = send_with_retry(c, url);
  if (!resp.is_success()) throw map_http_error(std::move(resp));
  if (resp.body_error) throw ApiError::network(*resp.body_error);
  return std::move(resp.body);
}

void delete_no_content(const ApiClient& c, const std::string& url) { ensure_success(send_once(c, "DELETE", url)); }

QUARN_RECORD_CODEC(TransferBody, MemberAccessBody)

}  // namespace quarn::api
