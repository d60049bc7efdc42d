// The readers and writers of this area's records, compiled once here.
#include "api/records/account.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Users)

}  // namespace quarn::api
