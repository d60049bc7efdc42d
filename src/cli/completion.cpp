/*
 * Answers the completion command on its own, from raw arguments to exit status, without a Context.
 * Two fixed spellings of the help request are answered first; other arguments go through a small
 * parser made for this one command, and the shell word it finds picks the script. Scripts and help
 * go to standard output, usage errors to standard error.
 */
#include "cli/completion.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "cli/main.h"
#include "cli/tree/parser.h"
#include "util/error.h"

namespace quarn::cli {

namespace {

bool is_help_flag(const std::string& s) { return s == "-h" || s == "--help"; }

}  // namespace

int completion_front_end(const std::vector<std::string>& args) {
  util::Output& out = util::process_stdout();
  try {
    // Exactly two words match here; "completion --help" with more words behind it goes on to the
    // parser.
    if (args.size() == 2 &&
        ((args[0] == "completion" && is_help_flag(args[1])) || (args[0] == "help" && args[1] == "completion"))) {
      write_completion_text(out, completion_help_text());
      return 0;
    }
    if (args.empty() || args[0] != "completion") return 2;
    Command cmd = completion_front_command();
    // The first element stands for the program name, so the words after "completion" begin at
    // index 1.
    std::vector<std::string> argv{"quarnctl completion"};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    ParseOutcome outcome = parse(cmd, argv, ParseSettings{use_color(cli_color_choice())});
    // Not ok covers more than errors: a status other than Error carries text meant for standard
    // output.
    if (!outcome.ok()) {
      if (outcome.status == ParseStatus::Error) {
        write_stderr(outcome.text);
      } else {
        write_completion_text(out, outcome.text);
      }
      return outcome.exit_code();
    }
    const auto* shell = outcome.matches.find("shell");
    if (!shell || shell->values.empty()) {
      write_stderr(completion_missing_shell_text());
      return 2;
    }
    // The null pointer is never read; its type alone selects the Shell version of the conversion.
    auto kind = value_enum_from_word(shell->values.front(), static_cast<const Shell*>(nullptr));
    if (!kind) {
      write_stderr(completion_missing_shell_text());
      return 2;
    }
    // The build-time copy spares building the whole tree.
    if (auto embedded = embedded_completion(*kind); !embedded.empty()) {
      write_completion_text(out, embedded);
    } else {
      write_completion_text(out, completion_script(*kind, build_root_command()));
    }
    return 0;
  } catch (const ExitStatus& e) {
    // Comes with its status already decided, so no text is added here.
    return e.code;
  } catch (const Error& e) {
    write_stderr(format_error_text(e.chain()));
    return 1;
  }
}

}  // namespace quarn::cli
