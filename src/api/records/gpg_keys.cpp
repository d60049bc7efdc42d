// The readers and writers of this area's records, compiled once here.
#include "api/records/gpg_keys.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(GPGEmail, GPGSubkey, GPGPublicKey)

}  // namespace quarn::api
