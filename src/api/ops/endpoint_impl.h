/*
 * Turns a row's compile-time description into one client call. A row's operator() builds the URL
 * and calls send, which picks the result handling and leaves the choice of client function to
 * send_decoded. The macros at the end instantiate this for the named rows, giving callers the send
 * they link against.
 */
#pragma once
// How an endpoint row sends its request and decodes the answer. Only the
// files that compile rows include this (see endpoint.h).
#include <string>
#include <type_traits>

#include "api/client/client.h"
#include "api/ops/endpoint.h"

namespace quarn::api::ops {

namespace detail {

// `T` is separate from the row's result so that a void row can still decode into json::Value.
template <Method M, class T, class Query, class Body>
T send_decoded(const ApiClient& c, const std::string& u, const Query* q, const Body* b) {
  constexpr bool has_query = !std::is_same_v<Query, NoQuery>;
  constexpr bool has_body = !std::is_same_v<Body, NoBody>;
  // Only the branch for `M` is instantiated. The caller passes null for an absent query or body,
  // and these branches dereference only the one the row has.
  if constexpr (M == Method::GET) {
    if constexpr (has_query) return get_json_with_query<T>(c, u, *q);
    else return get_json<T>(c, u);
  } else if constexpr (M == Method::POST) {
    return post_json<T>(c, u, *b);
  } else if constexpr (M == Method::PUT) {
    return put_json<T>(c, u, *b);
  } else if constexpr (M == Method::PATCH) {
    return patch_json<T>(c, u, *b);
  } else {
    if constexpr (has_body) return delete_json_with_body<T>(c, u, *b);
    else return delete_json<T>(c, u);
  }
}

}  // namespace detail

template <Method M, class Result, class Query, class Body, class Row, class... Ps>
Result Endpoint<M, Result, Query, Body, Row, Params<Ps...>>::send(const ApiClient& c, const std::string& u,
                                                                  const Query* q, const Body* b) {
  if constexpr (std::is_void_v<Result>) {
    // Other void rows decode the answer and drop it, so a body that is not JSON still fails.
    if constexpr (M == Method::DELETE && !has_body) delete_no_content(c, u);
    else (void)detail::send_decoded<M, json::Value>(c, u, q, b);
  } else {
    return detail::send_decoded<M, Result>(c, u, q, b);
  }
}

}  // namespace quarn::api::ops

// Rows are constexpr objects, so decltype yields a const type; remove_cv_t strips that before the
// members are named.
#define QUARN_OP_COMPILE_ONE_(c, name)                                                               \
  template struct ::quarn::api::ops::Endpoint<                                                       \
      ::std::remove_cv_t<decltype(name)>::method, ::std::remove_cv_t<decltype(name)>::result_type,   \
      ::std::remove_cv_t<decltype(name)>::query_type, ::std::remove_cv_t<decltype(name)>::body_type, \
      ::std::remove_cv_t<decltype(name)>::row_type, ::std::remove_cv_t<decltype(name)>::params_type>;

// QUARN_OPS_COMPILE(name, ...): the requests of the named rows, in the
// namespace that declares them.
#define QUARN_OPS_COMPILE(...) QUARN_PP_FOR_EACH(QUARN_OP_COMPILE_ONE_, _, __VA_ARGS__)
