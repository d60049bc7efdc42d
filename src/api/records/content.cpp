// The readers and writers of this area's records, compiled once here.
#include "api/records/content.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(CommitDiffFilePatch, CompareResponse, DiffLine, TreeEntry, Content)

}  // namespace quarn::api
