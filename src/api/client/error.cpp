/*
 * Builds the client's errors and chooses one for an unsuccessful response. Each factory composes
 * the user-visible message first and then stores the raw parts, which debug() prints in structural
 * form. For HTTP answers, map_http_error takes the trace id and the body from the response and
 * picks the factory by status. Transport, JSON and URL failures keep the wrapped text as a cause.
 */
#include "api/client/error.h"

#include "util/utf8_seq.h"

#include <fmt/format.h>

namespace quarn::api {

namespace {

constexpr std::string_view kTokenHint = "QUARN_TOKEN 缺失或无效。请设置：export QUARN_TOKEN=\"your_token\"";

std::string with_trace(std::string text, const std::optional<std::string>& trace_id) {
  if (trace_id) {
    text += "\ntrace_id: ";
    text += *trace_id;
  }
  return text;
}

std::string quoted(std::string_view s) { return util::debug_quote(s); }

std::string opt_quoted(const std::optional<std::string>& s) { return s ? "Some(" + quoted(*s) + ")" : "None"; }

// The error's own message comes first and its causes follow in their order, so the chain runs from
// the outermost failure inwards.
std::vector<std::string> chain_of(const quarn::Error& e) {
  std::vector<std::string> v{e.message()};
  v.insert(v.end(), e.causes().begin(), e.causes().end());
  return v;
}

}  // namespace

ApiError ApiError::http_status(std::uint16_t status, std::string body, std::optional<std::string> trace_id) {
  // The text is composed before body and trace_id are moved from below. Status 500, body "x" and
  // trace "t" give "API 请求失败 (HTTP 500): x", then "trace_id: t" on a new line.
  ApiError e(Kind::HttpStatus, with_trace(fmt::format("API 请求失败 (HTTP {}): {}", status, body), trace_id), {});
  e.status_ = status;
  e.body_ = std::move(body);
  e.trace_id_ = std::move(trace_id);
  return e;
}

ApiError ApiError::auth(std::string message, std::optional<std::string> trace_id) {
  ApiError e(Kind::Auth, with_trace("认证失败：" + message, trace_id), {});
  // detail_ holds the message without the prefix or the trace line, both of which are only in the
  // displayed text.
  e.detail_ = std::move(message);
  e.trace_id_ = std::move(trace_id);
  return e;
}

ApiError ApiError::network(const TransportError& t) {
  ApiError e(Kind::Network, "网络错误：" + t.message(), chain_of(t));
  e.detail_ = t.message();
  // A copy of the whole failure is kept, since debug() reads its kind, URL and detail separately.
  e.transport_ = t;
  return e;
}

ApiError ApiError::json(const json::JsonError& j) {
  ApiError e(Kind::Json, "JSON 解析错误：" + j.message(), chain_of(j));
  e.detail_ = j.message();
  return e;
}

ApiError ApiError::url(std::string parser_text) {
  // The cause list copies parser_text here, before the move below empties it.
  ApiError e(Kind::Url, "URL 解析错误：" + parser_text, {parser_text});
  e.detail_ = std::move(parser_text);
  return e;
}

ApiError ApiError::not_found(std::string body, std::optional<std::string> trace_id) {
  // The body itself is the message, with no prefix or status; only the trace line may be added.
  ApiError e(Kind::NotFound, with_trace(body, trace_id), {});
  e.body_ = std::move(body);
  e.trace_id_ = std::move(trace_id);
  return e;
}

ApiError ApiError::api(std::string message) {
  ApiError e(Kind::Api, message, {});
  e.detail_ = std::move(message);
  return e;
}

std::string ApiError::debug() const {
  switch (kind_) {
    case Kind::HttpStatus:
      return fmt::format("HttpStatus {{ status: {}, body: {}, trace_id: {} }}", status_, quoted(body_),
                         opt_quoted(trace_id_));
    case Kind::Auth: return fmt::format("Auth {{ message: {}, trace_id: {} }}", quoted(detail_), opt_quoted(trace_id_));
    case Kind::NotFound:
      return fmt::format("NotFound {{ body: {}, trace_id: {} }}", quoted(body_), opt_quoted(trace_id_));
    case Kind::Network: {
      std::string inner = "TransportError { kind: ";
      // URL and source are left out when empty, so the shortest form holds the kind alone.
      inner += transport_ ? transport_kind_text(transport_->kind()) : "error sending request";
      if (transport_ && !transport_->url().empty()) inner += ", url: " + quoted(transport_->url());
      if (transport_ && !transport_->detail().empty()) inner += ", source: " + quoted(transport_->detail());
      inner += " }";
      return "Network(" + inner + ")";
    }
    case Kind::Json: return "Json(" + quoted(detail_) + ")";
    case Kind::Url: return "Url(" + quoted(detail_) + ")";
    case Kind::Api: return "Api(" + quoted(detail_) + ")";
  }
  return {};
}

std::optional<std::string> extract_trace_id(const Response& resp) {
  auto v = resp.header("x-trace-id");
  if (!v) return std::nullopt;
  // One character outside the range drops the whole id. This keeps line breaks and escape bytes
  // from the header out of the message, to which the id is appended.
  for (unsigned char c : *v)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  return std::string(*v);
}

ApiError map_http_error(Response resp) {
  auto trace = extract_trace_id(resp);
  // The server's body is dropped for a 401; the fixed hint about the token takes its place, and
  // the trace id is kept.
  if (resp.status == 401) return ApiError::auth(std::string(kTokenHint), std::move(trace));
  // A body that could not be read counts as empty.
  std::string body = resp.body_error ? std::string() : resp.text();
  if (resp.status == 404) return ApiError::not_found(std::move(body), std::move(trace));
  return ApiError::http_status(resp.status, std::move(body), std::move(trace));
}

}  // namespace quarn::api
