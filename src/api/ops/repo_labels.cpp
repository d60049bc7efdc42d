// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/repo_labels.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListLabelsQuery, CreateLabelBody, UpdateLabelBody)
QUARN_OPS_COMPILE(create_label, list_labels, delete_label, list_issue_labels, update_label)

}  // namespace quarn::api
