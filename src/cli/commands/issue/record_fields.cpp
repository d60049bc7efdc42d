// The JSON field help blocks of the issue commands' records.
#include "api/records/issues.h"
#include "cli/commands/record_fields_impl.h"

QUARN_RECORD_FIELDS(api::IssueDetail)
QUARN_RECORD_FIELDS(api::IssueActivity)
QUARN_RECORD_FIELDS(api::IssueProperty)
QUARN_RECORD_FIELDS(api::UserIssue)
