#pragma once
// User aliases from the configuration's `aliases` table, expanded before the
// argument parser sees the command line. An expansion starting with "!" runs
// through `sh -c` and its status becomes the program's.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.h"

namespace quarn::cli {

bool alias_contains_placeholder(std::string_view text, int n);
bool alias_has_placeholders(std::string_view text);  // any of $1..$9
std::string expand_alias_args(std::string_view expansion, const std::vector<std::string>& rest);
std::vector<std::string> split_alias_words(std::string_view text);

// What the alias step decided for one argument list.
struct AliasOutcome {
  std::optional<std::string> shell_command;  // set: run it through sh -c
  std::vector<std::string> args;             // otherwise: the argument list to use
};
// Pure form of the step, with the aliases given. Only the first word is
// looked up, and never when it begins with "-".
AliasOutcome resolve_aliases(const std::map<std::string, std::string>& aliases, const std::vector<std::string>& args);

// Runs `sh -c command` with inherited streams: its exit code, 1 when killed by
// a signal or when the shell cannot be started (error line printed).
int run_shell_alias(const std::string& command);

// The step of the process main: loads the configuration (a failure means no
// aliases), ends the process for a shell alias, else returns the arguments.
std::vector<std::string> apply_aliases(std::vector<std::string> args);

// Valid UTF-8 (no overlongs, surrogates or values past U+10FFFF); an argument
// that is not is repaired with util::repair_utf8 (one U+FFFD per invalid sequence).
using util::is_valid_utf8;

}  // namespace quarn::cli
