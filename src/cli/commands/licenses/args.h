/*
 * Holds the licenses arguments; a new field must be added to both the struct and QUARN_ARGS.
 */
#pragma once
#include <optional>
#include <string>

#include "cli/tree/extract.h"

namespace quarn::cli::licenses {

struct LicensesArgs {
  std::optional<std::string> name;
  std::optional<std::string> license;
  bool summary = false;
};
QUARN_ARGS(LicensesArgs, name, license, summary)

}  // namespace quarn::cli::licenses
