#pragma once
// The command-line parser: checks an argument vector against the command tree
// and returns the parse results, or the text to print instead (help, version,
// or an error with the usage line).
#include <string>
#include <vector>

#include "cli/tree/matches.h"
#include "cli/tree/model.h"

namespace quarn::cli {

enum class ParseStatus { Matched, Help, Version, Error };

enum class ParseErrorKind {
  None,
  UnknownArgument,    // an option or word the command does not define
  InvalidSubcommand,  // a word that names no sub-command
  InvalidValue,       // a value that does not convert, lies out of range or is no possible value
  MissingValue,       // an option given without its value
  UnexpectedValue,    // a value given to a switch
  ArgumentRepeated,   // a single-valued argument given twice
  MissingRequired,    // required arguments or groups absent
  Conflict,           // two arguments that exclude each other
  MissingSubcommand,  // a sub-command is required
  HelpOnMissing,      // bare command that answers with its help (as an error)
  InvalidUtf8,        // a word that is not valid UTF-8
};

struct ParseOutcome {
  ParseStatus status = ParseStatus::Matched;
  ParseErrorKind error = ParseErrorKind::None;
  Matches matches;                // Matched only
  std::string text;               // Help / Version: for stdout; Error: for stderr (ends with a line feed)
  std::vector<std::string> path;  // canonical sub-command names reached

  bool ok() const { return status == ParseStatus::Matched; }
  // 0 for help and version, 2 for errors (and for a successful parse, 0).
  int exit_code() const { return status == ParseStatus::Error ? 2 : 0; }
};

struct ParseSettings {
  bool color = false;  // style the error texts with ANSI sequences
};

// argv[0] is the program name (shown as the root in usage lines).
ParseOutcome parse(const Command& root, const std::vector<std::string>& argv, const ParseSettings& settings = {});

// Frames an error message as the parser does: "error: " + message, an empty
// line, the usage line of the command at `path` (canonical names or aliases
// below the root), and the hint to try '--help'. Used for extraction errors.
std::string format_usage_error(const Command& root, const std::vector<std::string>& path, const std::string& message,
                               bool color = false);

// Similarity used for "a similar ... exists" tips (Jaro, 0..1).
double similarity(std::string_view a, std::string_view b);

}  // namespace quarn::cli
