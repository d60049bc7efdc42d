// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/registries.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListRegistriesQuery)
QUARN_OPS_COMPILE(list_registries, delete_registry, add_registry_member)

}  // namespace quarn::api
