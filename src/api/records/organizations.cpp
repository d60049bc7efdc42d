// The readers and writers of this area's records, compiled once here.
#include "api/records/organizations.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(OrganizationAccess, OrganizationSettingWithParent, Assets, UploadAssetsResponse)

}  // namespace quarn::api
