#pragma once
// Shell completion scripts generated from the command tree, the clean-up
// filters applied to them, and the parts of the `completion` command that
// need no full tree (its small stand-alone definition and fixed texts).
#include <array>
#include <string>
#include <string_view>

#include "cli/tree/model.h"

namespace quarn::cli {

// The shells scripts are written for, in the order of their words.
enum class ShellKind { Bash, Elvish, Fish, PowerShell, Zsh };
std::string_view shell_word(ShellKind shell);

// The whole script for `root`, naming the program `bin` (e.g. "quarnctl").
std::string generate_completion(ShellKind shell, const Command& root, std::string_view bin);
std::string generate_bash(const Command& root, std::string_view bin);
std::string generate_zsh(const Command& root, std::string_view bin);
std::string generate_fish(const Command& root, std::string_view bin);
std::string generate_powershell(const Command& root, std::string_view bin);
std::string generate_elvish(const Command& root, std::string_view bin);

// Copies every global argument into each sub-command below its owner (unless
// the sub-command has its own argument with that id), marked global.
void propagate_global_args(Command& cmd);

// Line filters that drop the four global options from the section of the
// `completion` sub-command. Each passed line is written with "\n"; lines are
// split at "\n" with one trailing "\r" removed.
std::string filter_bash_completion(std::string_view script);
std::string filter_fish_completion(std::string_view script);
std::string filter_completion_section(std::string_view script, std::string_view marker,
                                      const std::array<std::string_view, 4>& needles);
// Invalid UTF-8 repaired, then the shell's filter (zsh: unchanged).
std::string postprocess_completion(ShellKind shell, std::string_view script);

// The tree as scripts describe it: globals copied down, and the `completion`
// sub-command moved last with its own texts and the globals hidden.
void prepare_completion_tree(Command& root);

// The small command that parses `quarnctl completion ...` before any runtime.
Command completion_front_command();
// The fixed help page of `completion --help` / `help completion`.
std::string completion_help_text();
// The after-help text of the completion command.
std::string completion_after_help_text();
// Printed on standard error when no shell was given.
std::string completion_missing_shell_text();

inline constexpr std::string_view kCompletionDocsUrl = "https://docs.quarn.dev/cli/completion";

}  // namespace quarn::cli
