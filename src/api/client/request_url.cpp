/*
 * Cleans a URL, has libcurl take it apart, and decides from the parts whether the URL may be used
 * and which origin it has. Text passes through normalise_url first, because ambiguity compares the
 * cleaned string with the host libcurl reported in ParsedUrl. check_url joins parse_url, the
 * scheme test and ambiguity, and reports the first failure as a TransportError of kind Builder.
 * origin_key reduces a parsed URL to one comparable string. No state is kept between calls; the
 * Curl object passed in supplies the libcurl functions.
 */
#include "api/client/request_url.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "api/client/transport.h"
#include "util/text.h"

namespace quarn::api {

std::string normalise_url(std::string_view raw) {
  std::string url;
  url.reserve(raw.size());
  for (char ch : raw)
    if (ch != '\t' && ch != '\n' && ch != '\r') url += ch;
  // Takes an unsigned char because a plain char may be signed: a UTF-8 byte such as 0xC3 would
  // then be negative and be trimmed as a control.
  auto c0_or_space = [](unsigned char ch) { return ch <= 0x20; };
  std::size_t b = 0, e = url.size();
  while (b < e && c0_or_space(static_cast<unsigned char>(url[b]))) ++b;
  while (e > b && c0_or_space(static_cast<unsigned char>(url[e - 1]))) --e;
  std::string_view u = std::string_view(url).substr(b, e - b);

  std::size_t start = u.find("://");
  // Escaping starts at the first "/", "?" or "#" after the authority. Text without "://", such as
  // a relative Location "/a b", is escaped from its first byte and gives "/a%20b".
  start = start == std::string_view::npos ? 0 : u.find_first_of("/?#", start + 3);
  if (start == std::string_view::npos) return std::string(u);
  std::size_t hash = u.find('#', start);
  std::string_view rest = u.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
  std::string out(u.substr(0, start));
  static const char* hexd = "0123456789ABCDEF";
  bool in_query = false;
  for (unsigned char c : rest) {
    if (c == '?' && !in_query) {
      in_query = true;
      out += '?';
      continue;
    }
    // "%" is not in the set, so an existing "%20" stays as it is and a second pass changes
    // nothing.
    bool esc = c < 0x20 || c >= 0x7F || c == ' ' || c == '"' || c == '<' || c == '>';
    if (!esc) esc = in_query ? c == '\'' : (c == '`' || c == '{' || c == '}');
    if (esc) {
      out += '%';
      out += hexd[c >> 4];
      out += hexd[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// The string libcurl hands out is copied and then released with libcurl's own free. A part the URL
// lacks comes back as "".
std::string url_part(const Curl& c, CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* s = nullptr;
  std::string out;
  if (c.url_get(u, part, &s, flags) == CURLUE_OK && s) {
    out = s;
    c.free(s);
  }
  return out;
}

}  // namespace

ParsedUrl parse_url(const Curl& c, const std::string& url, const std::string* base) {
  ParsedUrl p;
  CURLU* u = c.url_new();
  if (!u) return p;
  bool ok = true;
  // The base goes into the same handle first; setting a relative URL afterwards makes libcurl
  // resolve it against what the handle holds.
  if (base) ok = c.url_set(u, CURLUPART_URL, base->c_str(), 0) == CURLUE_OK;
  // Locations are escaped the way libcurl's own redirect handling does.
  unsigned flags = CURLU_NON_SUPPORT_SCHEME | (base ? (CURLU_URLENCODE | CURLU_ALLOW_SPACE) : 0u);
  if (ok) ok = c.url_set(u, CURLUPART_URL, url.c_str(), flags) == CURLUE_OK;
  if (ok) {
    p.ok = true;
    p.url = url_part(c, u, CURLUPART_URL);
    p.scheme = util::ascii_lower(url_part(c, u, CURLUPART_SCHEME));
    p.host = url_part(c, u, CURLUPART_HOST);
    p.port = url_part(c, u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    p.user = url_part(c, u, CURLUPART_USER);
    p.password = url_part(c, u, CURLUPART_PASSWORD);
  }
  c.url_cleanup(u);
  return p;
}

bool web_scheme(const std::string& s) { return s == "http" || s == "https"; }

std::string origin_host(std::string host) {
  host = util::ascii_lower(host);
  while (host.ends_with('.')) host.pop_back();
  return host;
}

std::string origin_key(const ParsedUrl& p) {
  if (!p.ok) return {};
  return p.scheme + "://" + origin_host(p.host) + ":" + p.port;
}

std::string ambiguity(std::string_view url, const ParsedUrl& p) {
  std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return "URL 缺少 \"://\"";
  std::string_view rest = url.substr(sep + 3);
  std::size_t end = rest.find_first_of("/?#\\");
  std::string_view authority = rest.substr(0, end);
  if (end != std::string_view::npos && rest[end] == '\\') return "URL 的主机部分含有反斜杠 \"\\\"，无法确定请求的主机";
  if (authority.find('@') != std::string_view::npos || !p.user.empty() || !p.password.empty())
    return "URL 含有用户信息（user@host），无法确定请求的主机";
  // The host as written must be the one libcurl will connect to.
  std::string_view host = authority;
  // Brackets are handled before the port is cut: the last colon of "[::1]" belongs to the address,
  // not to a port.
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (origin_host(std::string(host)) != origin_host(p.host)) return "URL 的主机部分无法确定：" + std::string(host);
  return {};
}

void check_url(const Curl& c, const std::string& url) {
  ParsedUrl p = parse_url(c, url);
  if (!p.ok)
    throw TransportError(TransportError::Kind::Builder, "", "relative URL without a base or malformed URL: " + url);
  if (!web_scheme(p.scheme))
    throw TransportError(TransportError::Kind::Builder, "", "URL scheme is not allowed: " + url);
  if (std::string why = ambiguity(url, p); !why.empty()) throw TransportError(TransportError::Kind::Builder, "", why);
}

}  // namespace quarn::api
