// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/gpg_keys.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(GpgKeysQuery, AddGpgKeyBody)
QUARN_OPS_COMPILE(list_gpg_keys, add_gpg_key, delete_gpg_key)

}  // namespace quarn::api
