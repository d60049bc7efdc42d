#pragma once
// Requests of the transfer commands: sent with the URLs in their errors
// redacted, and the token only to the API origin.
#include <string_view>

#include "api/client/client.h"
#include "api/client/transport.h"
#include "api/client/url_display.h"

namespace quarn::cli::transfer {

// `url` without its query, fragment and user information (api/client).
using api::redact_url;

// Sends `req` on `http` (optionally streaming the answer into `sink`).
// Transport failures are quarn::Error whose texts hold `req.url` only in
// redacted form.
api::Response send(const api::HttpClient& http, const api::Request& req, api::BodySink* sink = nullptr);

// Whether `url` goes to the API origin of `c` (an unreadable URL does not).
bool to_api_origin(const api::ApiClient& c, std::string_view url);

// "Authorization: Bearer {token}" for a request to `url`, only when it goes to
// the API origin (and, unless `even_empty`, the token is not empty).
void add_auth(api::Headers& h, const api::ApiClient& c, std::string_view url, bool even_empty);

}  // namespace quarn::cli::transfer
