#pragma once
// Package registries of a group: listing, deletion and members.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/endpoint.h"
#include "api/records/registries.h"

namespace quarn::api {

namespace ops {

// A slash-separated path that must name something below the base URL: on top
// of the usual refusals (empty, "." and ".." segments), a path of separators
// alone is refused like an empty one and an empty segment ("g//r", "/g",
// "g/") is refused too, since `registry delete /` would otherwise send
// `DELETE //` to the API root.
template <FixedText What>
struct SegmentsParam {
  using type = std::string_view;
  static std::string encode(std::string_view v) {
    if (v.find_first_not_of('/') == std::string_view::npos) throw ApiError::api(fmt::format("{}不能为空", What.view()));
    for (std::size_t start = 0;;) {
      std::size_t slash = v.find('/', start);
      if (slash == start || start == v.size())
        throw ApiError::api(fmt::format("{} \"{}\" 含有空路径段，不能用于请求地址", What.view(), v));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    return encode_path_param(v, SegmentKind::Multi, What.view());
  }
};

using RegistryPath = SegmentsParam<"制品库路径">;
using RegistryGroup = SegmentsParam<"组织路径">;

}  // namespace ops

// Query of the registry listing, sent in this order; `desc` always.
QUARN_RECORD(ListRegistriesQuery, "ListRegistriesQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (registry_type, "registry_type", std::string),
             (order_by, "order_by", std::string), (desc, "desc", bool), (search, "search", std::string));

QUARN_OP(list_registries, GET, "{}/{}/-/registries", (RegistryGroup), ListRegistriesQuery, NoBody,
         std::vector<Registry4User>);
QUARN_OP(delete_registry, DELETE, "{}/{}", (RegistryPath), NoQuery, NoBody, void);
QUARN_OP(add_registry_member, POST, "{}/{}/-/members/{}", (RegistryPath, UserName), NoQuery, MemberAccessBody, void);

}  // namespace quarn::api
