// The readers and writers of this area's records, compiled once here.
#include "api/records/commit_status.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(VcsBffApiCommitStatus, BffApiCommitStatus, CommitStatuses, StatusItem)

}  // namespace quarn::api
