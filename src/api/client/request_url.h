#pragma once
// URLs as libcurl reads them (inside the transport only): the clean-up every
// URL gets before it is sent, and the parts that decide where it goes.
#include <string>
#include <string_view>

#include "api/client/curl_library.h"

namespace quarn::api {

// Escapes what a browser's URL parser would escape (WHATWG percent-encode
// sets: in the path C0 controls, space, quote, angle brackets, backtick and
// braces; in the query the same minus backtick and braces, plus the
// apostrophe; every byte outside ASCII, and 0x7F, in both), and drops tabs and
// line breaks and the C0-or-space run at either end as a browser does, so that
// such URLs go out the same way. The authority is left alone; the fragment is
// not sent.
std::string normalise_url(std::string_view raw);

// A URL as libcurl reads it. `ok` is false when it cannot be parsed.
struct ParsedUrl {
  bool ok = false;
  std::string url, scheme, host, port, user, password;
};

// `url` alone, or resolved against `base` (a redirect's Location). Schemes
// other than http(s) are parsed too, so that the caller can name them.
ParsedUrl parse_url(const Curl& c, const std::string& url, const std::string* base = nullptr);

bool web_scheme(const std::string& s);

// Lower case, trailing dots dropped, as hosts are compared.
std::string origin_host(std::string host);

// scheme://host:port as compared for dropping credentials; empty when unknown.
std::string origin_key(const ParsedUrl& p);

// Why `url` (already normalised) cannot be trusted to name its host, or empty:
// user information, or a backslash where a browser would end the host.
std::string ambiguity(std::string_view url, const ParsedUrl& p);

// Checks that `url` is an absolute http(s) URL the way curl will read it, and
// one whose host every parser reads alike.
void check_url(const Curl& c, const std::string& url);

}  // namespace quarn::api
