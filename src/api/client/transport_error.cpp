/*
 * Builds the error raised when a request fails in transport. The kind gives a fixed phrase, the
 * URL is appended when known, and a non-empty detail becomes the single entry of the list handed
 * to the base Error.
 */
#include "api/client/transport.h"

#include <string>
#include <utility>
#include <vector>

namespace quarn::api {

std::string_view transport_kind_text(TransportError::Kind k) noexcept {
  switch (k) {
    case TransportError::Kind::Builder: return "builder error";
    case TransportError::Kind::Request: return "error sending request";
    case TransportError::Kind::Redirect: return "error following redirect";
    case TransportError::Kind::Body: return "request or response body error";
    case TransportError::Kind::Decode: return "error decoding response body";
    case TransportError::Kind::Upgrade: return "error upgrading connection";
  }
  // Reached only by a value outside the cases above.
  return "error sending request";
}

namespace {
std::string transport_text(TransportError::Kind k, const std::string& url) {
  std::string s(transport_kind_text(k));
  if (!url.empty()) {
    s += " for url (";
    s += url;
    s += ')';
  }
  return s;
}
}  // namespace

// The base is initialised first, so it reads `url` and copies `detail` before the members move
// from them.
TransportError::TransportError(Kind kind, std::string url, std::string detail)
    : Error(transport_text(kind, url), detail.empty() ? std::vector<std::string>{} : std::vector<std::string>{detail}),
      kind_(kind),
      url_(std::move(url)),
      detail_(std::move(detail)) {}

}  // namespace quarn::api
