#pragma once
// The contents of files as the platform sends them.
#include <string>
#include <string_view>

namespace quarn::cli::transfer {

// Standard Base64 with "=" padding; any other character is an error
// ("Base64 解码失败" with the fault as its cause).
std::string base64_decode(std::string_view text);

}  // namespace quarn::cli::transfer
