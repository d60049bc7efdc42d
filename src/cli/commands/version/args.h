/*
 * Declares the version command's argument record, which has no fields.
 */
#pragma once
#include "cli/tree/extract.h"

namespace quarn::cli::version {

struct VersionArgs {};
QUARN_ARGS_EMPTY(VersionArgs)

}  // namespace quarn::cli::version
