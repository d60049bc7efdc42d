#pragma once
// The API client: origins, token, default repository and the two HTTP clients,
// with one request function per method. Every function throws ApiError.
//
// GETs go through send_with_retry (up to four sends, waiting 100, 500 and
// 1000 ms after a transport failure or a 5xx answer, each wait announced by one
// WARN event of target quarn_api::client); every other method is sent once. A 2xx body is decoded into the result type
// by decode_response; any other status becomes an ApiError through map_http_error.
//
// One ApiClient serves every task of a run: it is read-only after creation
// and its HTTP clients share one connection cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/client/encode.h"
#include "api/client/error.h"
#include "api/client/transport.h"
#include "json/record.h"
#include "util/text.h"

namespace quarn::api {

inline constexpr std::string_view kMediaType = "application/vnd.quarn.api+json";

struct ApiClient {
  std::string base_url;   // API origin, no trailing "/"
  std::string web_url;    // web origin as given (trailing "/" kept)
  std::string token;      // empty: none
  std::string repo;       // default repository path; empty: none
  std::string no_repo;    // with `repo` empty: why none was found (the context's error)
  HttpClient client;      // Accept + bearer token by default
  HttpClient raw_client;  // no platform headers
};

// Throws ApiError Auth "failed to parse header value" for a token that cannot
// be a header value.
ApiClient create_api_client(std::string_view api_base, std::string_view web_base, std::string_view token,
                            std::string_view repo);

// ---- queries ----------------------------------------------------------------

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// No query / no body in an operation declaration.
struct NoQuery {};
struct NoBody {};

namespace detail {

inline void query_value(std::string& out, const std::string& v) { out = v; }
inline void query_value(std::string& out, std::int64_t v) { out = std::to_string(v); }
inline void query_value(std::string& out, bool v) { out = v ? "true" : "false"; }

template <class Q>
void query_members(const Q& q, QueryPairs& out) {
  Q::quarn_json_each([&](const auto& f) {
    const auto& m = q.*(f.ptr);
    if (m) {
      std::string v;
      query_value(v, *m);
      out.emplace_back(std::string(f.key), std::move(v));
    }
  });
}

}  // namespace detail

// The present members of a query record, in declaration order.
template <class Q>
QueryPairs query_pairs(const Q& q) {
  if constexpr (std::is_same_v<Q, NoQuery>) {
    return {};
  } else if constexpr (std::is_same_v<Q, QueryPairs>) {
    return q;
  } else {
    QueryPairs out;
    detail::query_members(q, out);
    return out;
  }
}

// ---- sending ----------------------------------------------------------------

// GET `url` on `client`, retried on the fixed schedule; returns the answer of
// any status. A body that breaks off after the final head is not a failed
// send: that answer comes back with `body_error` set and an empty body.
Response send_with_retry(const ApiClient& c, const std::string& url);

// One send through `client`; a transport failure is ApiError Network, a body
// that breaks off after the head an answer with `body_error` set.
// `json_body` goes with Content-Type application/json.
Response send_once(const ApiClient& c, std::string_view method, const std::string& url,
                   std::optional<std::string> json_body = std::nullopt);

// Throws map_http_error's ApiError unless the status is 2xx.
void ensure_success(Response resp);

namespace detail {
std::string_view trimmed_if_utf8(std::string_view body);
}

// Decodes a success body as T (an empty body as null; a body of just "null"
// as null, else [], else {}); a non-success answer is map_http_error's error.
template <class T>
T decode_body(std::string_view body) {
  try {
    if (body.empty()) return json::decode<T>("null");
    if (detail::trimmed_if_utf8(body) == "null") {
      try {
        return json::decode<T>("null");
      } catch (const json::JsonError&) {}
      try {
        return json::decode<T>("[]");
      } catch (const json::JsonError&) {}
      return json::decode<T>("{}");
    }
    return json::decode<T>(body);
  } catch (const json::JsonError& e) {
    throw ApiError::json(e);
  }
}

template <class T>
T decode_response(Response resp) {
  if (!resp.is_success()) throw map_http_error(std::move(resp));
  if (resp.body_error) throw ApiError::network(*resp.body_error);
  return decode_body<T>(resp.body);
}

template <class B>
std::string encode_body(const B& body) {
  if constexpr (std::is_same_v<B, json::Value>) return json::write_compact(body);
  else return json::encode_compact(body);
}

// ---- request functions ---------------------------------------------------------

template <class T>
T get_json(const ApiClient& c, const std::string& url) {
  return decode_response<T>(send_with_retry(c, url));
}

// `query`: a query record (present members in declaration order) or QueryPairs.
template <class T, class Q>
T get_json_with_query(const ApiClient& c, const std::string& url, const Q& query) {
  return get_json<T>(c, with_query(url, form_encode(query_pairs(query))));
}

// A success body as text (invalid UTF-8 replaced).
std::string get_text(const ApiClient& c, const std::string& url);
// The same, the body returned as the bytes received (binary files intact).
std::string get_bytes(const ApiClient& c, const std::string& url);

template <class T, class B>
T post_json(const ApiClient& c, const std::string& url, const B& body) {
  return decode_response<T>(send_once(c, "POST", url, encode_body(body)));
}
template <class T, class B>
T put_json(const ApiClient& c, const std::string& url, const B& body) {
  return decode_response<T>(send_once(c, "PUT", url, encode_body(body)));
}
template <class T, class B>
T patch_json(const ApiClient& c, const std::string& url, const B& body) {
  return decode_response<T>(send_once(c, "PATCH", url, encode_body(body)));
}

// A 2xx answer is success; its body is not looked at.
void delete_no_content(const ApiClient& c, const std::string& url);

template <class T>
T delete_json(const ApiClient& c, const std::string& url) {
  return decode_response<T>(send_once(c, "DELETE", url));
}
template <class T, class B>
T delete_json_with_body(const ApiClient& c, const std::string& url, const B& body) {
  return decode_response<T>(send_once(c, "DELETE", url, encode_body(body)));
}

// The body of repository and group transfers.
QUARN_RECORD(TransferBody, "TransferBody", (source, "source", std::string), (target, "target", std::string));

// The body that grants a member a role (registry member add and the like).
QUARN_RECORD(MemberAccessBody, "MemberAccessBody", (access_level, "access_level", std::string),
             (is_outside_collaborator, "is_outside_collaborator", bool));

}  // namespace quarn::api
