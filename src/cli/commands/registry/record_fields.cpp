/*
 * Defines the field list of the package record for help texts.
 */
#include "cli/commands/record_fields_impl.h"

#include "api/records/registry_packages.h"

QUARN_RECORD_FIELDS(api::Package)
