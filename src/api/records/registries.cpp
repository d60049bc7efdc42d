// The readers and writers of this area's records, compiled once here.
#include "api/records/registries.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Registry4User)

}  // namespace quarn::api
