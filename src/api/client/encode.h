#pragma once
// Text that goes into request URLs.
//
// Path parameters come from users (label names, file paths, tags), so each is
// escaped before it joins a URL: a character that would end the path ("?",
// "#"), start an escape ("%"), or is no legal URL character becomes %XX, and
// "." or ".." segments are refused, since they would move the request to
// another resource (`label delete ../..` must not delete the repository).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::api {

enum class SegmentKind {
  Single,    // one segment: "/" is escaped too (label name, user name, id)
  Multi,     // slash-separated segments kept as such (repository, branch, tag)
  MultiOpt,  // like Multi, but may be empty (a path below a repository root)
};

// The escaped form of one path parameter. `what` names the parameter in the
// refusal (ApiError Api): empty required value, or a "." / ".." segment.
std::string encode_path_param(std::string_view value, SegmentKind kind, std::string_view what);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, space
// becomes "+", every other byte %XX.
void append_form_component(std::string& out, std::string_view s);
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

// RFC 3986 unreserved set kept (letters, digits, "-._~"), every other byte %XX.
std::string percent_encode_rfc3986(std::string_view s);

// `url` with "?" and `query` appended when the query is not empty.
std::string with_query(std::string url, std::string_view query);

}  // namespace quarn::api
