#pragma once
// Endpoint operations declared as data. One row names the operation, its
// method, its URL template, its path parameters, its query record, its body
// record and its result:
//
//   QUARN_OP(update_label, PATCH, "{}/{}/-/labels/{}", (Repo, LabelName), NoQuery, UpdateLabelBody, Label);
//
// and gives a callable object used like a function:
//
//   Label l = api::update_label(client, "group/repo", "bug", body);
//
// Arguments: the client, the path parameters in template order (texts as
// std::string_view, integer parameters as std::int64_t), then the query record
// or the body record when the row has one. The template's first "{}" is the
// client's base URL; each later one takes the next path parameter, escaped by
// encode_path_param as its parameter type says. GETs go through the retry
// loop; a `void` result means nothing is returned (a DELETE without body then
// reads no body at all; any other method still checks that the body is JSON).
//
// A caller compiles only the URL; the request and the decoding of the answer
// are compiled once per row in the area's .cpp:
//
//   #include "api/ops/endpoint_impl.h"
//   namespace quarn::api {
//   QUARN_OPS_COMPILE(list_gpg_keys, add_gpg_key, delete_gpg_key)
//   }
//
// A row that is called but compiled nowhere fails at link time, naming the
// row's send.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "api/client/client.h"

namespace quarn::api::ops {

enum class Method { GET, POST, PUT, PATCH, DELETE };

template <std::size_t N>
struct FixedText {
  char text[N]{};
  consteval FixedText(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A text path parameter: how it is escaped and how refusals name it.
template <SegmentKind K, FixedText What>
struct TextParam {
  using type = std::string_view;
  static std::string encode(std::string_view v) { return encode_path_param(v, K, What.view()); }
};
// An integer path parameter, written in decimal.
struct IntParam {
  using type = std::int64_t;
  static std::string encode(std::int64_t v) { return std::to_string(v); }
};

template <class... Ps>
struct Params {};

// A parameter that may hold the client's default repository: left empty
// because the context found none, it is refused with the context's reason
// rather than sent as an empty path segment.
template <class P>
std::string encode_param(const ApiClient& c, typename P::type v) {
  if constexpr (requires { P::takes_default_repo; }) {
    if (v.empty() && !c.no_repo.empty()) throw quarn::Error(c.no_repo);
  }
  return P::encode(v);
}

// Fills the "{}" holes of `tmpl` with `parts` in order.
std::string fill_template(std::string_view tmpl, const std::string* parts, std::size_t n);

consteval std::size_t count_holes(std::string_view t) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == '{' && t[i + 1] == '}') ++n, ++i;
  return n;
}

template <Method M, class Result, class Query, class Body, class Row, class P>
struct Endpoint;

// `Row` is a type of the row's own (QUARN_OP declares it), so that every row
// is a class of its own and its sending is compiled once, in its area's .cpp
// (QUARN_OPS_COMPILE, api/ops/endpoint_impl.h); a caller sees the declaration.
template <Method M, class Result, class Query, class Body, class Row, class... Ps>
struct Endpoint<M, Result, Query, Body, Row, Params<Ps...>> {
  static constexpr bool has_query = !std::is_same_v<Query, NoQuery>;
  static constexpr bool has_body = !std::is_same_v<Body, NoBody>;
  static_assert(!(has_query && has_body), "an operation has a query or a body, not both");
  static_assert(M == Method::GET || !has_query, "only GET operations take a query record");
  static_assert(M != Method::GET || !has_body, "GET operations take no body");
  static_assert(M == Method::GET || M == Method::DELETE || has_body, "POST, PUT and PATCH carry a body");

  static constexpr Method method = M;
  using result_type = Result;
  using query_type = Query;
  using body_type = Body;
  using row_type = Row;
  using params_type = Params<Ps...>;

  std::string_view path;

  consteval Endpoint(const char* p) : path(p) {
    if (count_holes(path) != 1 + sizeof...(Ps)) throw "URL template holes do not match the path parameters";
  }

  // The request URL, query not included.
  std::string url(const ApiClient& c, typename Ps::type... ps) const {
    const std::string parts[] = {c.base_url, encode_param<Ps>(c, ps)...};
    return fill_template(path, parts, 1 + sizeof...(Ps));
  }

  Result operator()(const ApiClient& c, typename Ps::type... ps) const requires(!has_query && !has_body) {
    return send(c, url(c, ps...), static_cast<const Query*>(nullptr), static_cast<const Body*>(nullptr));
  }
  Result operator()(const ApiClient& c, typename Ps::type... ps, const Query& q) const requires(has_query) {
    return send(c, url(c, ps...), &q, static_cast<const Body*>(nullptr));
  }
  Result operator()(const ApiClient& c, typename Ps::type... ps, const Body& b) const requires(has_body) {
    return send(c, url(c, ps...), static_cast<const Query*>(nullptr), &b);
  }

  // Sends the request and decodes the answer; defined in endpoint_impl.h.
  static Result send(const ApiClient& c, const std::string& u, const Query* q, const Body* b);
};

// Path parameter types of the operation tables.
struct Repo : TextParam<SegmentKind::Multi, "仓库路径"> {
  static constexpr bool takes_default_repo = true;
};
using Group = TextParam<SegmentKind::Multi, "组织路径">;
using GitRef = TextParam<SegmentKind::Multi, "提交引用">;
using TagName = TextParam<SegmentKind::Multi, "Tag 名称">;
using FilePath = TextParam<SegmentKind::MultiOpt, "文件路径">;
using UserName = TextParam<SegmentKind::Single, "用户名">;
// Label names may hold "/" ("area/ui"); the platform routes them as segments.
using LabelName = TextParam<SegmentKind::Multi, "标签名">;
using Number = TextParam<SegmentKind::Single, "编号">;
using Sha = TextParam<SegmentKind::Single, "提交 SHA">;
using AssetId = TextParam<SegmentKind::Single, "附件 ID">;
using ReleaseId = TextParam<SegmentKind::Single, "Release ID">;
using BuildSn = TextParam<SegmentKind::Single, "构建号">;
using IntNumber = IntParam;
using CommentId = IntParam;

}  // namespace quarn::api::ops

#define QUARN_OP_QUALIFY_(c, x) ::quarn::api::ops::x
#define QUARN_OP_PARAMS_(...) __VA_OPT__(QUARN_PP_FOR_EACH_COMMA(QUARN_OP_QUALIFY_, _, __VA_ARGS__))
// QUARN_OP(name, METHOD, "template", (params...), Query, Body, Result), inside
// namespace quarn::api; the parameter types are those of quarn::api::ops.
// The area's .cpp compiles the row: QUARN_OPS_COMPILE(name, ...).
#define QUARN_OP(name, method, tmpl, params, query, body, ...)                                                 \
  struct name##_row;                                                                                           \
  inline constexpr ::quarn::api::ops::Endpoint<::quarn::api::ops::Method::method, __VA_ARGS__, query, body,    \
                                               name##_row, ::quarn::api::ops::Params<QUARN_OP_PARAMS_ params>> \
      name {                                                                                                   \
    tmpl                                                                                                       \
  }
