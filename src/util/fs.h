#pragma once
// File helpers. Every file the program rewrites goes through write_atomic:
// a temporary file beside the target, flushed, then renamed over it, so a
// crash never leaves a truncated file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::util {

// Writes `data` to `path` atomically; `mode` applies from creation (e.g. 0600).
// Creates missing parent folders when `create_dirs` is set. Throws quarn::Error.
void write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644,
                  bool create_dirs = true);

// The whole file, or none when it does not exist. Throws quarn::Error on other failures.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The home folder from HOME, else the password database; none when unknown.
std::optional<std::filesystem::path> home_dir();

}  // namespace quarn::util
