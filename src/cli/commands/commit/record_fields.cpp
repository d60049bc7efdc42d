/*
 * Applies the record fields macro to the commit comparison and file patch types.
 */
#include "cli/commands/record_fields_impl.h"

#include "api/records/content.h"

QUARN_RECORD_FIELDS(api::CompareResponse)
QUARN_RECORD_FIELDS(api::CommitDiffFilePatch)
