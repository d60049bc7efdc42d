/*
 * Sends transfer requests while limiting where URLs and the token end up. send rethrows API and
 * transport errors as plain Errors after redacting the URLs in their message and causes; add_auth
 * adds the bearer token only once to_api_origin has matched the URL.
 */
#include "cli/kit/http_send.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "api/client/error.h"
#include "api/client/origin.h"
#include "api/client/special.h"
#include "util/error.h"

namespace quarn::cli::transfer {

namespace {

// Every http(s) URL inside `text` redacted.
std::string redact_urls_in(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t h = text.find("http", i);
    if (h == std::string_view::npos) break;
    std::string_view rest = text.substr(h);
    if (!(rest.starts_with("http://") || rest.starts_with("https://"))) {
      // A plain "http", as in "http error", is copied with the text before it, and the scan
      // resumes four characters on.
      out += text.substr(i, h + 4 - i);
      i = h + 4;
      continue;
    }
    std::size_t e = h;
    while (e < text.size() && text[e] != ' ' && text[e] != ')' && text[e] != '\n' && text[e] != '"') ++e;
    out += text.substr(i, h - i);
    out += redact_url(text.substr(h, e - h));
    i = e;
  }
  out += text.substr(i);
  return out;
}

// Throws a new Error, so the caught type is lost: callers of send can't catch these failures as
// ApiError or TransportError.
[[noreturn]] void throw_redacted(const Error& e) {
  std::vector<std::string> causes;
  for (const auto& c : e.causes()) causes.push_back(redact_urls_in(c));
  throw Error(redact_urls_in(e.message()), std::move(causes));
}

}  // namespace

api::Response send(const api::HttpClient& http, const api::Request& req, api::BodySink* sink) {
  try {
    return api::send_request(http, req, sink);
  } catch (const api::ApiError& e) {
    throw_redacted(e);
  } catch (const api::TransportError& e) {
    throw_redacted(e);
  }
}

bool to_api_origin(const api::ApiClient& c, std::string_view url) {
  try {
    return api::same_origin(url, c.base_url);
  } catch (const std::exception&) {
    return false;
  }
}

void add_auth(api::Headers& h, const api::ApiClient& c, std::string_view url, bool even_empty) {
  // With even_empty, an empty token still yields the header, with nothing after "Bearer ".
  if (c.token.empty() && !even_empty) return;
  if (!to_api_origin(c, url)) return;
  h.emplace_back("Authorization", "Bearer " + c.token);
}

}  // namespace quarn::cli::transfer
