// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/common.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(PageQuery, AssigneesBody, CreateCommentBody)

}  // namespace quarn::api
