#pragma once
// Running an installed extension as if it were a top-level command.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::core {
class Context;
}

namespace quarn::cli::extension {

// Runs `quarn-<name>` with `args`, the inherited streams and QUARN_BIN,
// QUARN_EXTENSION_NAME, QUARN_DOMAIN and (when it resolves) QUARN_REPO.
// Returns its exit status (1 when ended by a signal); throws quarn::Error when
// the name is no extension name (is_extension_name; refused before any path
// is built), it is not installed, cannot be started, or the program's own
// path is unknown. Standard output and error are flushed before the start.
// The program to run: for a `local` extension its project's newest build
// (target/release, then target/debug), else `<root>/quarn-<name>/quarn-<name>`.
std::optional<std::filesystem::path> resolve_extension_binary(std::string_view name);

int run_extension(std::string_view name, const std::vector<std::string>& args, core::Context& ctx);

}  // namespace quarn::cli::extension
