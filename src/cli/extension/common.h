#pragma once
// Small helpers the extension modules share.
#include <filesystem>
#include <string>

#include "util/error.h"

namespace quarn::cli::extension {

// A path for messages, invalid UTF-8 replaced.
std::string shown(const std::filesystem::path& p);

// The innermost cause of an error, or its message (the operating system's text
// of util's file helpers).
std::string os_cause(const Error& e);

// Now in UTC as RFC 3339 with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string now_rfc3339();

// Writes `data` to `tmp`, then renames it onto `target` (both in one folder).
// Throws quarn::Error with `write_msg` or `rename_msg`, the OS text as cause.
void write_then_rename(const std::filesystem::path& tmp, const std::filesystem::path& target, const std::string& data,
                       const std::string& write_msg, const std::string& rename_msg, unsigned mode = 0644);

}  // namespace quarn::cli::extension
