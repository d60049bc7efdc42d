/*
 * Header lookup and validation for the client, plus the text view of a response body. Names
 * compare without regard to case; the validators check names and values byte by byte.
 */
#include "api/client/transport.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "util/text.h"

namespace quarn::api {

bool header_name_equal(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::optional<std::string_view> find_header(const Headers& h, std::string_view name) noexcept {
  // With repeated headers the first match wins; the view points into `h` and must not outlive it.
  for (const auto& [k, v] : h)
    if (header_name_equal(k, name)) return std::string_view(v);
  return std::nullopt;
}

bool valid_header_name(std::string_view name) noexcept {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (std::isalnum(c)) continue;
    // strchr also matches the terminating NUL, hence the separate test for 0.
    if (std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0) continue;
    return false;
  }
  return true;
}

bool valid_header_value(std::string_view value) noexcept {
  // Bytes from 0x80 up pass, and so does an empty value.
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::string Response::text() const { return util::repair_utf8(body); }

}  // namespace quarn::api
