/*
 * Holds the doctor command's two switches, both off by default.
 */
#pragma once
#include "cli/tree/extract.h"

namespace quarn::cli::doctor {

struct DoctorArgs {
  bool offline = false;
  bool json = false;
};
QUARN_ARGS(DoctorArgs, offline, json)

}  // namespace quarn::cli::doctor
