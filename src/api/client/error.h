#pragma once
// The one error of the API client. Its message is the text the user sees,
// ending in "\ntrace_id: …" when the platform sent a usable x-trace-id header;
// for Network, Json and Url the causes begin with the wrapped error's text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/transport.h"
#include "json/reader.h"
#include "util/error.h"

namespace quarn::api {

class ApiError : public quarn::Error {
 public:
  enum class Kind { HttpStatus, Auth, Network, Json, Url, NotFound, Api };

  static ApiError http_status(std::uint16_t status, std::string body, std::optional<std::string> trace_id);
  static ApiError auth(std::string message, std::optional<std::string> trace_id = std::nullopt);
  static ApiError network(const TransportError& e);
  static ApiError json(const json::JsonError& e);
  // `parser_text`: the URL parser's own description of the failure.
  static ApiError url(std::string parser_text);
  static ApiError not_found(std::string body, std::optional<std::string> trace_id);
  static ApiError api(std::string message);

  Kind kind() const noexcept { return kind_; }
  bool is(Kind k) const noexcept { return kind_ == k; }
  // HttpStatus: the status; others 0.
  std::uint16_t status() const noexcept { return status_; }
  // HttpStatus and NotFound: the response body.
  const std::string& body() const noexcept { return body_; }
  // HttpStatus, Auth, NotFound: the trace id, when there was a usable one.
  const std::optional<std::string>& trace_id() const noexcept { return trace_id_; }
  // Auth and Api: the message; Network, Json, Url: the wrapped error's text.
  const std::string& detail() const noexcept { return detail_; }
  // Network: the transport failure.
  const std::optional<TransportError>& transport() const noexcept { return transport_; }

  // The structural form: `HttpStatus { status: 500, body: "x", trace_id: Some("t") }`,
  // `Api("…")`, `Network(…)`.
  std::string debug() const;

 private:
  ApiError(Kind k, std::string text, std::vector<std::string> causes)
      : Error(std::move(text), std::move(causes)), kind_(k) {}
  Kind kind_;
  std::uint16_t status_ = 0;
  std::string body_;
  std::optional<std::string> trace_id_;
  std::string detail_;
  std::optional<TransportError> transport_;
};

// The x-trace-id header when present and made only of tab and visible ASCII
// (0x20..0x7E); its first value, untrimmed.
std::optional<std::string> extract_trace_id(const Response& resp);

// An ApiError for a response whose status is not a success: 401 is Auth with
// the token hint (body unread), 404 NotFound with the body, any other
// HttpStatus with status, body and trace id. Never fails.
ApiError map_http_error(Response resp);

}  // namespace quarn::api
