#pragma once
// Small helpers the extension modules share.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/process.h"

namespace quarn::cli::extension {

// "extension 'quarn-{name}' 未安装；…", the refusal of a command on an extension
// that has no folder.
Error not_installed(std::string_view name);

// A path for messages, invalid UTF-8 replaced.
std::string shown(const std::filesystem::path& p);

// The innermost cause of an error, or its message (the operating system's text
// of util's file helpers).
std::string os_cause(const Error& e);

// Runs `git` with `args` (args[0] is the subcommand) in `dir`, a folder of the
// extension system's own (a clone's, or the root), as a run on the program's
// own folder: a GIT_DIR or the like the caller exported plays no part.
// Standard input closed and never prompting for credentials. A git that
// cannot start throws "git {subcommand} 失败：请确认 git 已装并在 PATH" with the
// OS text as cause.
util::ProcessResult run_git_quiet(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Now in UTC as RFC 3339 with "+00:00" and 0, 3, 6 or 9 fraction digits.
std::string now_rfc3339();

}  // namespace quarn::cli::extension
