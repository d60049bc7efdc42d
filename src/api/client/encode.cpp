/*
 * Escapes text for use in request URLs, byte by byte, with a different set of unescaped bytes for
 * paths, form queries and RFC 3986 text. Path parameters also pass a dot-segment check and are
 * either kept as one segment or split at their slashes. The form encoder joins escaped pairs into
 * a query, which with_query then attaches to a URL.
 */
#include "api/client/encode.h"

#include <cctype>

#include <fmt/format.h>

#include "api/client/error.h"

namespace quarn::api {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The high four bits pick the first digit and the low four the second: "/" is 0x2F, giving "%2F".
// The unsigned type keeps both indexes within 0..15.
void append_escaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Bytes that may stand in a path segment as they are: everything a URL parser
// would not escape itself, minus "%" (always literal here), "\" (some parsers
// read it as "/") and the delimiters "?" and "#".
bool segment_safe(unsigned char c) {
  // Bytes from 0x7F up are refused too, so UTF-8 text is escaped one byte at a time: "é" (C3 A9)
  // becomes "%C3%A9".
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case '%':
    case '?':
    case '#':
    case '\\':
    case '"':
    case '<':
    case '>':
    case '`':
    case '{':
    case '}':
    // Matters for Single only; the other kinds are split at "/" before their segments get here.
    case '/': return false;
    default: return true;
  }
}

// Only a segment that is exactly "." or ".." is refused, so "..." and "a..b" pass. `whole` is the
// full parameter, used in the message.
void append_segment(std::string& out, std::string_view seg, std::string_view what, std::string_view whole) {
  if (seg == "." || seg == "..")
    throw ApiError::api(fmt::format("{} \"{}\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址", what, whole));
  for (unsigned char c : seg) {
    if (segment_safe(c)) out += static_cast<char>(c);
    else append_escaped(out, c);
  }
}

}  // namespace

std::string encode_path_param(std::string_view value, SegmentKind kind, std::string_view what) {
  if (value.empty()) {
    if (kind == SegmentKind::MultiOpt) return {};
    throw ApiError::api(fmt::format("{}不能为空", what));
  }
  std::string out;
  out.reserve(value.size() + 8);
  // "a/b" becomes "a%2Fb", while "a/../b" is refused.
  if (kind == SegmentKind::Single) {
    // Its slashes are escaped, but a server that unescapes them before
    // routing would still see dot segments, so those are refused here too.
    for (std::size_t start = 0;;) {
      std::size_t slash = value.find('/', start);
      std::string_view piece =
          value.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      if (piece == "." || piece == "..")
        throw ApiError::api(fmt::format("{} \"{}\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址", what, value));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    append_segment(out, value, what, value);
    return out;
  }
  // Empty segments survive, so leading, trailing and doubled slashes stay where they were: "a//b"
  // comes out as "a//b".
  std::size_t start = 0;
  while (true) {
    std::size_t slash = value.find('/', start);
    std::string_view seg =
        value.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    append_segment(out, seg, what, value);
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

void append_form_component(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else append_escaped(out, c);
  }
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    // Each pair adds at least "=", so an empty `out` means the first pair, even if its key is
    // empty. {q: "a b"}, {n: "2"} gives "q=a+b&n=2".
    if (!out.empty()) out += '&';
    append_form_component(out, k);
    out += '=';
    append_form_component(out, v);
  }
  return out;
}

std::string percent_encode_rfc3986(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // Unlike the form encoder, this keeps "~", escapes "*" as "%2A" and writes a space as "%20".
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else append_escaped(out, c);
  }
  return out;
}

// `url` must not already hold a query or fragment, since "?" is appended without looking.
std::string with_query(std::string url, std::string_view query) {
  if (!query.empty()) {
    url += '?';
    url += query;
  }
  return url;
}

}  // namespace quarn::api
