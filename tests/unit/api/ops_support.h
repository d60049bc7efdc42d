#pragma once
// Shared bits of the operation tests: a client whose URLs are checked without
// sending anything, and a query record printed as its encoded query string.
#include <string>

#include "api/client/client.h"

namespace quarn::api::testing {

inline const ApiClient kClient = create_api_client("https://api.x.com/", "https://x.com/", "", "g/r");

std::string q(const auto& query) { return form_encode(query_pairs(query)); }

}  // namespace quarn::api::testing
