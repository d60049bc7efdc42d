#pragma once
// Packages and tags of one registry. The registry path, the package type and
// the package name go into the path as typed (a scoped name such as
// "team/app" adds segments); each is refused when empty.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/registries.h"
#include "api/records/registry_packages.h"
#include "json/value.h"

namespace quarn::api {

namespace ops {
using PackageTypeParam = TextParam<SegmentKind::Single, "制品类型">;
using PackageName = TextParam<SegmentKind::Multi, "制品名称">;
using PackageTag = TextParam<SegmentKind::Single, "标签名">;
}  // namespace ops

// Sent in this order; absent members are left out.
QUARN_RECORD(PackageListQuery, "PackageListQuery", (type, "type", std::string), (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (ordering, "ordering", std::string), (name, "name", std::string));
QUARN_RECORD(TagListQuery, "TagListQuery", (page, "page", std::int64_t), (page_size, "page_size", std::int64_t),
             (ordering, "ordering", std::string), (tag_name, "tag_name", std::string));
QUARN_RECORD(TagDetailQuery, "TagDetailQuery", (sha256, "sha256", std::string), (arch, "arch", std::string));
QUARN_RECORD(PackageDescriptionBody, "PackageDescriptionBody",
             (description, "description", json::Required<std::string>));

QUARN_OP(list_packages, GET, "{}/{}/-/packages", (RegistryPath), PackageListQuery, NoBody, std::vector<Package>);
QUARN_OP(get_package_detail, GET, "{}/{}/-/packages/{}/{}", (RegistryPath, PackageTypeParam, PackageName), NoQuery,
         NoBody, PackageDetail);
QUARN_OP(update_package_description, PUT, "{}/{}/-/packages/{}/{}/-/description",
         (RegistryPath, PackageTypeParam, PackageName), NoQuery, PackageDescriptionBody, json::Value);
QUARN_OP(delete_package, DELETE, "{}/{}/-/packages/{}/{}", (RegistryPath, PackageTypeParam, PackageName), NoQuery,
         NoBody, void);
QUARN_OP(list_package_tags, GET, "{}/{}/-/packages/{}/{}/-/tags", (RegistryPath, PackageTypeParam, PackageName),
         TagListQuery, NoBody, ArtifactoryDtoTag);
QUARN_OP(get_package_tag_detail, GET, "{}/{}/-/packages/{}/{}/-/tag/{}",
         (RegistryPath, PackageTypeParam, PackageName, PackageTag), TagDetailQuery, NoBody, TagDetail);
QUARN_OP(delete_package_tag, DELETE, "{}/{}/-/packages/{}/{}/-/tag/{}",
         (RegistryPath, PackageTypeParam, PackageName, PackageTag), NoQuery, NoBody, void);
QUARN_OP(get_package_tag_provenance, GET, "{}/{}/-/packages/{}/{}/-/tag/{}/provenance",
         (RegistryPath, PackageTypeParam, PackageName, PackageTag), NoQuery, NoBody, Provenance);

}  // namespace quarn::api
