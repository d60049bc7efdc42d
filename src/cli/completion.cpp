#include "cli/completion.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/main.h"
#include "cli/root.h"
#include "cli/tree/parser.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {

// Weak: programs without the build-time scripts see a null address.
std::string_view embedded_completion_script(int shell) __attribute__((weak));

namespace {

// The script or help text, by the one rule for standard output: a reader
// that went away is no failure; another write error is.
void write_script(util::Output& out, std::string_view text) {
  out.raw(text);
  out.flush();
}

bool is_help_flag(const std::string& s) { return s == "-h" || s == "--help"; }

}  // namespace

ShellKind to_shell_kind(Shell shell) {
  switch (shell) {
    case Shell::Bash: return ShellKind::Bash;
    case Shell::Zsh: return ShellKind::Zsh;
    case Shell::Fish: return ShellKind::Fish;
    case Shell::PowerShell: return ShellKind::PowerShell;
    case Shell::Elvish: return ShellKind::Elvish;
  }
  return ShellKind::Bash;
}

namespace {
// Takes the tree by value so a caller done with it can hand it over.
std::string script_from(Shell shell, Command tree) {
  prepare_completion_tree(tree);
  ShellKind kind = to_shell_kind(shell);
  // The program is always named after the root, whatever name started it.
  std::string script = generate_completion(kind, tree, "quarnctl");
  tree = Command();
  if (kind == ShellKind::Zsh && util::is_valid_utf8(script)) return script;
  return postprocess_completion(kind, script);
}

std::string_view embedded_script(Shell shell) {
  if (!embedded_completion_script) return {};
  return embedded_completion_script(static_cast<int>(shell));
}
}  // namespace

std::string completion_script(Shell shell, const Command& root) { return script_from(shell, root); }

void run_completion(Shell shell, const Command& root, util::Output& out) {
  if (auto embedded = embedded_script(shell); !embedded.empty()) return write_script(out, embedded);
  write_script(out, script_from(shell, root));
}

int completion_front_end(const std::vector<std::string>& args) {
  util::Output& out = util::process_stdout();
  try {
    if (args.size() == 2 &&
        ((args[0] == "completion" && is_help_flag(args[1])) || (args[0] == "help" && args[1] == "completion"))) {
      write_script(out, completion_help_text());
      return 0;
    }
    if (args.empty() || args[0] != "completion") return 2;
    Command cmd = completion_front_command();
    std::vector<std::string> argv{"quarnctl completion"};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    ParseOutcome outcome = parse(cmd, argv, ParseSettings{use_color(cli_color_choice())});
    if (!outcome.ok()) {
      if (outcome.status == ParseStatus::Error) {
        write_stderr(outcome.text);
      } else {
        write_script(out, outcome.text);
      }
      return outcome.exit_code();
    }
    const auto* shell = outcome.matches.find("shell");
    if (!shell || shell->values.empty()) {
      write_stderr(completion_missing_shell_text());
      return 2;
    }
    auto kind = value_enum_from_word(shell->values.front(), static_cast<const Shell*>(nullptr));
    if (!kind) {
      write_stderr(completion_missing_shell_text());
      return 2;
    }
    // The build-time copy spares building the whole tree.
    if (auto embedded = embedded_script(*kind); !embedded.empty()) {
      write_script(out, embedded);
    } else {
      write_script(out, script_from(*kind, build_root_command()));
    }
    return 0;
  } catch (const ExitStatus& e) {
    return e.code;
  } catch (const Error& e) {
    write_stderr(format_error_text(e.chain()));
    return 1;
  }
}

}  // namespace quarn::cli
