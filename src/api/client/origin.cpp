/*
 * Reduces a URL to scheme, host and port for comparison, throwing ApiError of kind Url when
 * libcurl is unavailable or the URL fails a check.
 */
#include "api/client/origin.h"

#include <cstdint>
#include <exception>
#include <string>

#include "api/client/error.h"
#include "api/client/request_url.h"

namespace quarn::api {

std::string Origin::text() const { return scheme + "://" + host + ":" + std::to_string(port); }

Origin request_origin(std::string_view raw) {
  const Curl& c = curl();
  if (!c.easy_init) throw ApiError::url(c.error);
  std::string url = normalise_url(raw);
  ParsedUrl p = parse_url(c, url);
  if (!p.ok) throw ApiError::url("relative URL without a base or malformed URL: " + url);
  if (!web_scheme(p.scheme)) throw ApiError::url("URL scheme is not allowed: " + url);
  // ambiguity() returns a reason, or an empty string when it has no objection.
  if (std::string why = ambiguity(url, p); !why.empty()) throw ApiError::url(why);
  Origin o;
  o.scheme = p.scheme;
  o.host = origin_host(p.host);
  unsigned long port = 0;
  try {
    port = std::stoul(p.port);
  } catch (const std::exception&) {
    throw ApiError::url("invalid port number: " + url);
  }
  // Checked before narrowing to 16 bits, where 65536 would wrap to 0.
  if (port == 0 || port > 65535) throw ApiError::url("invalid port number: " + url);
  o.port = static_cast<std::uint16_t>(port);
  return o;
}

// Throws instead of returning false when either URL is refused.
bool same_origin(std::string_view url, std::string_view base) { return request_origin(url) == request_origin(base); }

}  // namespace quarn::api
