#pragma once
// The check of a --concurrency value.
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "util/error.h"

namespace quarn::cli::transfer {

// --concurrency 0 would leave no slot for any transfer: a usage error.
inline void require_concurrency(std::uint64_t value, std::string_view flag_display, std::uint64_t max) {
  if (value == 0) throw UsageError(fmt::format("invalid value '0' for '{}': 0 is not in 1..={}", flag_display, max));
}

}  // namespace quarn::cli::transfer
