/*
 * Expands QUARN_RECORD_FIELDS once for each of the pull and commit status records below.
 */
#include "cli/commands/record_fields_impl.h"

#include "api/records/commit_status.h"
#include "api/records/pulls.h"

QUARN_RECORD_FIELDS(api::PullRequest)
QUARN_RECORD_FIELDS(api::PullFile)
QUARN_RECORD_FIELDS(api::CommitStatuses)
QUARN_RECORD_FIELDS(api::VcsBffApiCommitStatus)
