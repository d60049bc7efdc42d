#pragma once
// Sending an operation for its effect alone, for callers that never read the
// answer (closing, assigning, labelling):
//
//   api::ops::for_effect(api::update_pull)(client, repo, "5", body);
//
// The platform may confirm such a change with an empty 2xx answer (204, or 200
// with no body); that is success. Any other 2xx body must still decode as the
// operation's result, so a garbled answer is not taken for a success, and a
// non-success status is the client's API error as usual.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "api/client/client.h"
#include "api/ops/endpoint.h"

namespace quarn::api::ops {

template <class Ep>
struct ForEffect;

template <Method M, class Result, class Query, class Body, class Tag, class... Ps>
struct ForEffect<Endpoint<M, Result, Query, Body, Tag, Params<Ps...>>> {
  using Row = Endpoint<M, Result, Query, Body, Tag, Params<Ps...>>;
  static constexpr bool has_body = Row::has_body;
  static_assert(!Row::has_query, "an answer read for its effect alone comes from a request without a query");

  const Row& row;

  void operator()(const ApiClient& c, typename Ps::type... ps) const requires(!has_body) { at(c, row.url(c, ps...)); }
  void operator()(const ApiClient& c, typename Ps::type... ps, const Body& b) const requires(has_body) {
    at(c, row.url(c, ps...), b);
  }

  // The same, to a URL made earlier with the row's url(): callers that must
  // refuse a bad path before asking or changing anything build it first.
  void at(const ApiClient& c, const std::string& url) const requires(!has_body) { check(send(c, url, std::nullopt)); }
  void at(const ApiClient& c, const std::string& url, const Body& b) const requires(has_body) {
    check(send(c, url, encode_body(b)));
  }

 private:
  static constexpr std::string_view method_text() {
    switch (M) {
      case Method::GET: return "GET";
      case Method::POST: return "POST";
      case Method::PUT: return "PUT";
      case Method::PATCH: return "PATCH";
      case Method::DELETE: return "DELETE";
    }
    return "GET";
  }

  static Response send(const ApiClient& c, const std::string& url, std::optional<std::string> body) {
    if constexpr (M == Method::GET) return send_with_retry(c, url);
    else return send_once(c, method_text(), url, std::move(body));
  }

  static void check(Response resp) {
    if constexpr (std::is_void_v<Result> && M == Method::DELETE && !has_body) {
      // The row reads no answer at all: any 2xx is success.
      ensure_success(std::move(resp));
    } else {
      if (resp.is_success() && !resp.body_error && resp.body.empty()) return;
      using Decoded = std::conditional_t<std::is_void_v<Result>, json::Value, Result>;
      (void)decode_response<Decoded>(std::move(resp));
    }
  }
};

template <class Ep>
ForEffect<Ep> for_effect(const Ep& row) {
  return ForEffect<Ep>{row};
}

}  // namespace quarn::api::ops
