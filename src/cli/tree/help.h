#pragma once
// Help pages and usage lines rendered from the command tree, plus the small
// queries the parser and the completion generators share with them.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/model.h"

namespace quarn::cli {

// The commands from the root down along `path` (names or aliases); stops at
// the first word that names no sub-command. `matched` receives the number of
// words used.
std::vector<const Command*> resolve_command_path(const Command& root, const std::vector<std::string>& path,
                                                 std::size_t* matched = nullptr);

// Arguments in effect at the last command of `chain`: its own, then the
// globals of its ancestors that it does not define itself (same id).
std::vector<const Arg*> effective_args(const std::vector<const Command*>& chain);

// Whether the parser adds -h/--help, -V/--version at the last command of `chain`.
struct BuiltinFlags {
  bool help_short = false;     // -h
  bool help_long = false;      // --help
  bool version_short = false;  // -V
  bool version_long = false;   // --version
};
BuiltinFlags builtin_flags(const std::vector<const Command*>& chain);
// Whether `cmd` answers the word "help" with its own help sub-command.
bool has_help_subcommand(const Command& cmd);

// "<NAME>" for an argument's value, "[<NAME>]" when the value may be left out.
std::string value_placeholder(const Arg& a);
// How errors name an argument: "--name <NAME>", "--web", "<NAME>", "<FILES>...".
std::string arg_display(const Arg& a);

// "quarnctl issue list": `bin` for the root, then the command names.
std::string command_bin_name(const std::vector<const Command*>& chain, std::string_view bin);
// The usage line without the "Usage: " heading.
std::string render_usage(const std::vector<const Command*>& chain, std::string_view bin);

// The help page of the last command of `chain`; long help (`--help`) prefers
// long_about / long_help. Ends with one line feed.
std::string render_help(const std::vector<const Command*>& chain, std::string_view bin, bool long_help = false);
// The same for the command named by `path` below `root` (root name as bin).
std::string render_help(const Command& root, const std::vector<std::string>& path, bool long_help = false);

}  // namespace quarn::cli
