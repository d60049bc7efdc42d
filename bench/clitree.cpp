// In-process cost of the command tree engine on the whole tree: building the
// definition, parsing a command line, rendering help and each completion
// script. Goal: every step well under 10 ms in a release build, linear in the
// size of the tree.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "cli/tree/complete.h"
#include "cli/tree/help.h"
#include "cli/tree/parser.h"

using namespace quarn::cli;

namespace {

std::size_t g_sink = 0;

void measure(const char* name, int rounds, const std::function<std::size_t()>& fn) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) g_sink += fn();
  auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
  std::printf("%-28s %10.1f us\n", name, us);
}

}  // namespace

int main() {
  const Command root = build_root_command();
  const std::vector<std::string> argv{"quarnctl", "--repo", "a/b", "issue", "list", "-s", "closed", "--limit", "50"};
  measure("build_root_command", 20, [] { return build_root_command().subcommands.size(); });
  measure("parse issue list", 200, [&] { return parse(root, argv).path.size(); });
  measure("help issue list", 200, [&] { return render_help(root, {"issue", "list"}).size(); });
  measure("help root (error)", 200, [&] { return parse(root, {"quarnctl"}).text.size(); });
  for (auto shell : {Shell::Bash, Shell::Zsh, Shell::Fish, Shell::PowerShell, Shell::Elvish}) {
    std::string label = "completion " + std::string(shell_word(to_shell_kind(shell)));
    measure(label.c_str(), 10, [&] { return completion_script(shell, root).size(); });
  }
  std::printf("(checksum %zu)\n", g_sink);
  return 0;
}
