#pragma once
// The version texts of the root command: `-V` shows the short one, `--version`
// and the `version` command the long one.
#include <string>

namespace quarn::cli {

// "1.2.0 (3eb5412 2026-09-18)"
std::string cli_version_text();
// Five lines: the version, the compiler with the commit, target, profile and
// the release page of this version.
std::string cli_long_version_text();

}  // namespace quarn::cli
