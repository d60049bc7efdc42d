#pragma once
// Addresses as messages may show them.
#include <string>
#include <string_view>

namespace quarn::api {

// `url` without its query, fragment and user information: signed addresses
// keep their signatures there, and error texts must not show them.
std::string redact_url(std::string_view url);

}  // namespace quarn::api
