#pragma once
// SHA-256 of downloaded extension programs.
#include <string>
#include <string_view>

namespace quarn::cli::extension {

// 64 lower-case hex digits.
std::string sha256_hex(std::string_view data);

}  // namespace quarn::cli::extension
