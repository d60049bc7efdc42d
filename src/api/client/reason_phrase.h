#pragma once
// The standard reason phrases of HTTP status codes, for messages that show a
// status as "404 Not Found".
#include <string_view>

namespace quarn::api {

// The standard phrase of `status`, "" for a code without one.
std::string_view reason_phrase(int status);

}  // namespace quarn::api
