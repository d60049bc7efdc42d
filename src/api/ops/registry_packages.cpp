// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/registry_packages.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(OpenAPIArtifactOverview, PackageListQuery, TagListQuery, TagDetailQuery, PackageDescriptionBody)
QUARN_OPS_COMPILE(list_packages, get_package_detail, update_package_description, delete_package, list_package_tags,
                  get_package_tag_detail, delete_package_tag, get_package_tag_provenance,
                  get_artifact_security_overview)

}  // namespace quarn::api
