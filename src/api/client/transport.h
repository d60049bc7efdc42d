#pragma once
// HTTP/1.1 over libcurl, loaded with dlopen on the first request so that
// commands that never reach the network do not pay for loading it.
//
// Each thread keeps the connections of its own requests (at most two, as
// one request runs at a time on it), so that consecutive requests of a
// thread reuse their connection, and a request costs the same however many
// other threads send at once; names looked up and TLS sessions are shared by
// every HttpClient and every thread. Proxies come
// from the usual environment variables and the server certificate is checked
// against the system trust store. There is no User-Agent header.
//
// Redirects (at most 10) are followed here rather than by libcurl, so that the
// method changes as HTTP says: 303 turns any method but HEAD into a bodiless
// GET, 301 and 302 do so for POST, 307 and 308 repeat the request as it was.
// Authorization, Cookie and Proxy-Authorization headers are dropped once a
// redirect leaves the origin (scheme, host, port) of the first request.
//
// No exchange waits forever (see TransportLimits): connecting has a time
// limit, a transfer that receives nothing for the idle limit is ended (a slow
// one that still moves is not), a response head has to be complete within the
// idle limit after the request went out, and a body kept in memory has a
// maximum size. Answers that a hostile server could use to hang or mislead the
// client (conflicting Content-Length headers, an oversized head) are refused.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace quarn::api {

// Header pairs in the order they were sent or received; names compare without
// regard to case.
using Headers = std::vector<std::pair<std::string, std::string>>;

bool header_name_equal(std::string_view a, std::string_view b) noexcept;
// First value of `name` in `h`, if any.
std::optional<std::string_view> find_header(const Headers& h, std::string_view name) noexcept;

// A header name is an HTTP token; a value holds no byte below 0x20 except tab,
// and no 0x7F (bytes of 0x80 and above are accepted).
bool valid_header_name(std::string_view name) noexcept;
bool valid_header_value(std::string_view value) noexcept;

// A failed exchange. Its text is the failure kind, then " for url (URL)" when
// the URL is known; the transport's own detail is kept as the cause.
class TransportError : public quarn::Error {
 public:
  enum class Kind { Builder, Request, Redirect, Body, Decode, Upgrade };
  TransportError(Kind kind, std::string url, std::string detail);
  Kind kind() const noexcept { return kind_; }
  const std::string& url() const noexcept { return url_; }
  // curl's own description (empty when there is none).
  const std::string& detail() const noexcept { return detail_; }
  bool is_builder() const noexcept { return kind_ == Kind::Builder; }

  // A body that broke off after the final response head had arrived keeps
  // that head, so that callers can treat the exchange as an answer whose body
  // cannot be read.
  bool has_head() const noexcept { return head_status_ != 0; }
  std::uint16_t head_status() const noexcept { return head_status_; }
  const Headers& head_headers() const noexcept { return head_headers_; }
  void set_head(std::uint16_t status, Headers headers) {
    head_status_ = status;
    head_headers_ = std::move(headers);
  }

 private:
  Kind kind_;
  std::string url_;
  std::string detail_;
  std::uint16_t head_status_ = 0;
  Headers head_headers_;
};

std::string_view transport_kind_text(TransportError::Kind k) noexcept;

struct Response {
  std::uint16_t status = 0;
  Headers headers;   // of the final response
  std::string body;  // whole body (empty when it went to a sink)
  std::string url;   // the URL that finally answered
  // Set by the API client's own sends when the body broke off after this
  // head (body then empty); plain HttpClient::send throws instead.
  std::optional<TransportError> body_error;

  bool is_success() const noexcept { return status >= 200 && status <= 299; }
  std::optional<std::string_view> header(std::string_view name) const noexcept { return find_header(headers, name); }
  // The body as UTF-8, each invalid sequence replaced by U+FFFD.
  std::string text() const;
};

// Where a streamed answer goes. `accept` sees status and headers before any
// body byte; returning false keeps the body in Response::body instead (say, for
// an error status). `write` receives the body piece by piece; an exception
// thrown from it ends the transfer and is rethrown to the caller.
struct BodySink {
  std::function<bool(const Response& head)> accept;
  std::function<void(std::string_view chunk)> write;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // A body held in memory...
  std::optional<std::string> body;
  // ...or one read piece by piece: fill up to `max` bytes into `buf`, return
  // how many (0 at the end). `body_length` announces the size when known.
  std::function<std::size_t(char* buf, std::size_t max)> body_reader;
  std::optional<std::uint64_t> body_length;
};

class HttpClient {
 public:
  HttpClient() = default;
  explicit HttpClient(Headers default_headers) : defaults_(std::move(default_headers)) {}

  const Headers& default_headers() const noexcept { return defaults_; }

  // Sends once. A default header is added only when the request has no header
  // of that name. Throws TransportError; any status is a normal answer.
  Response send(const Request& req) const;
  Response send(const Request& req, BodySink& sink) const;

 private:
  Response perform(const Request& req, BodySink* sink) const;
  Headers defaults_;
};

// Loads libcurl (once). False when it cannot be loaded; `why` tells why.
bool transport_available(std::string* why = nullptr);

// The process-wide bounds of every exchange. Exceeding one ends the exchange
// with a TransportError: Request before the final response head is complete,
// Body after it (the head kept), Decode for a body over max_body_bytes (the
// head kept). Bodies streamed to a BodySink are not size-limited.
struct TransportLimits {
  std::chrono::milliseconds connect_timeout{30000};  // TCP and TLS set-up
  std::chrono::milliseconds idle_timeout{30000};     // no byte received; also the head's deadline
  std::size_t max_body_bytes = std::size_t{64} << 20;
  std::size_t max_head_bytes = std::size_t{1} << 20;  // all header lines of one response

  bool operator==(const TransportLimits&) const = default;
};

TransportLimits transport_limits();
// Applies to exchanges that start afterwards (tests shorten the waits).
void set_transport_limits(const TransportLimits& limits);

// Calls whose number a request must keep the same however many requests are
// in flight, named so that a test program can count them.
enum class TransportCall {
  socket_lookup,  // a socket's addresses read to tell the connection a request goes out on
  handle_made,    // a libcurl transfer handle made
};

// Nothing in the shipped program (a weak definition); a test program links
// its own in its place to count the calls.
void note_transport_call(TransportCall call) noexcept;

}  // namespace quarn::api
