#pragma once
// Where a request goes, decided by the same URL parser that sends it.
//
// The bearer token may go only to the API's own origin. A hand-written
// parser and libcurl can disagree about the host of a URL such as
// "https://api.example\@127.0.0.1/x" (one stops the host at "\", the other
// reads "api.example\" as a user name), so the decision is taken on
// libcurl's own reading of the URL, after the clean-up the transport applies
// before sending (tabs and line breaks dropped, surrounding spaces trimmed),
// and a URL that parsers read differently is refused outright.
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::api {

struct Origin {
  std::string scheme;      // "http" or "https"
  std::string host;        // lower case, trailing dots dropped; IPv6 in brackets
  std::uint16_t port = 0;  // as written, else the scheme's default

  bool operator==(const Origin&) const = default;
  // "scheme://host:port".
  std::string text() const;
};

// The origin of an absolute http(s) URL. Throws ApiError Url for a URL that
// cannot be parsed or has another scheme, and for one whose authority is
// ambiguous: user information ("user@host", "user:pw@host") or a backslash.
Origin request_origin(std::string_view url);

// Whether `url` goes to the origin of `base`; throws like request_origin when
// either cannot be read safely.
bool same_origin(std::string_view url, std::string_view base);

}  // namespace quarn::api
