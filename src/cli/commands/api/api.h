#pragma once
// quarnctl api: the bound of --paginate, which tests reach with a few pages.
#include <cstddef>

namespace quarn::cli::api_command {

// The most --paginate holds across pages, in bytes of the elements' compact
// JSON text: a thousand pages of 100 items of 2.5 KiB, far beyond any real
// listing, yet a platform that serves new pages without end is stopped long
// before memory runs out.
inline constexpr std::size_t kPaginateHoldBytes = std::size_t{256} << 20;

// For tests: the bound in use; 0 puts kPaginateHoldBytes back.
void set_paginate_hold_bytes(std::size_t bytes);

}  // namespace quarn::cli::api_command
