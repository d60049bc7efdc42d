/*
 * Judges names and relative paths purely as text and path parts, without touching the file system.
 * check_relative stops at the first fault and otherwise builds the joined path, noting `.` and
 * empty parts along the way.
 */
#include "util/inside.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace quarn::util {

namespace {

bool holds_bad_char(std::string_view s, std::string_view also_refused) {
  return s.find('\0') != std::string_view::npos ||
         (!also_refused.empty() && s.find_first_of(also_refused) != std::string_view::npos);
}

}  // namespace

bool is_plain_name(std::string_view name, std::string_view also_refused) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !holds_bad_char(name, also_refused);
}

RelVerdict check_relative(std::string_view rel, std::string_view also_refused) {
  RelVerdict v;
  if (holds_bad_char(rel, also_refused)) {
    v.fault = RelFault::BadChar;
    return v;
  }
  if (rel.starts_with('/')) {
    v.fault = RelFault::Absolute;
    return v;
  }
  // The bound is inclusive so that a trailing slash yields its empty last part: for `a/`, at
  // reaches 2, equal to the size.
  for (std::size_t at = 0; at <= rel.size();) {
    std::size_t end = rel.find('/', at);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view part = rel.substr(at, end - at);
    at = end + 1;
    if (part == "..") {
      v.fault = RelFault::Climbs;
      // Parts before the `..` were already joined; clearing them leaves no half-built path.
      v.clean.clear();
      return v;
    }
    if (part.empty()) v.empty_part = true;
    else if (part == ".") v.dot = true;
    else v.clean /= std::string(part);
  }
  if (v.clean.empty()) v.fault = RelFault::Empty;
  return v;
}

bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole parts, so `/a/bc` is not inside `/a/b`, although the strings share a prefix.
  auto [a, b] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  if (a == outer.end()) return true;
  // A trailing empty component of `outer` ("dir/") still contains.
  return std::next(a) == outer.end() && a->empty();
}

}  // namespace quarn::util
