#pragma once
// The process main and what it owns: the error line every printed error goes
// through, the colour decision for it, the moved-command hints, and writing to
// standard output with a closed pipe treated as a quiet end.
#include <array>
#include <string>
#include <string_view>

namespace quarn::cli {

int process_main(int argc, char** argv);

enum class ColorChoice { Auto, Always, Never };

// The root command's colour setting. It is never changed from automatic, so
// this does not build the command tree to read it.
ColorChoice cli_color_choice();
// Always: true; never: false; automatic: standard error is a terminal.
bool use_color(ColorChoice choice);

enum class TextStyle {
  ErrorWord,     // bold red
  Tip,           // green: tip word and suggested names
  Unrecognised,  // yellow
  UsageWord,     // bold underlined
  Literal,       // bold
};
std::string style_text(std::string_view text, TextStyle style, bool color);

// "错误: " + message + "\n\n", the word bold red when `color`.
std::string format_error_line(std::string_view message, bool color);
// format_error_line with the colour from the root command's setting.
std::string format_error_text(std::string_view message);

struct MovedCommand {
  enum class Kind { Similar, Extension };
  std::string_view name;
  Kind kind;
  std::string_view similar;       // Similar: the command that replaces it
  std::string_view transitional;  // Extension: an alternative for now, may be empty
  std::string_view extension;     // Extension: the extension providing it now
};
inline constexpr std::array<MovedCommand, 4> MOVED_COMMANDS{{
    {"pull", MovedCommand::Kind::Similar, "pr", "", ""},
    {"chat", MovedCommand::Kind::Extension, "", "quarnctl api", "quarn-chat"},
    {"stats", MovedCommand::Kind::Extension, "", "", "quarn-stats"},
    {"stars", MovedCommand::Kind::Extension, "", "", "quarn-stars"},
}};
const MovedCommand* find_moved_command(std::string_view word);

// The hint text for a moved command (the caller writes it to standard error).
std::string print_moved_command_hint(const MovedCommand& row);
std::string moved_command_hint(const MovedCommand& row, bool color);

// Writes all of `text` to standard output, unbuffered (stdout's buffer is
// flushed first). A reader that closed the pipe ends the process quietly with
// status 0; any other failure prints the error line and ends with status 1.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

// Flushes the C and C++ standard output buffers and ends the process with
// `code` without running static destructors (worker threads may still exist).
// A closed pipe on standard output is no failure; another write failure turns
// a 0 into 1 with the error line.
[[noreturn]] void exit_process(int code);

}  // namespace quarn::cli
