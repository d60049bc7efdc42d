// The readers and writers of this area's records, compiled once here.
#include "api/records/code_scan.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(CodeIssueDetail, CodeIssueRecord, CodeIssueListData)

}  // namespace quarn::api
