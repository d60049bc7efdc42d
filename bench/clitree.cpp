// In-process cost of the command tree engine on the whole tree: building the
// definition, parsing a command line, rendering help and each completion
// script. Goal: every step well under 10 ms in a release build, linear in the
// size of the tree.
// Checked as: every step's mean under 10 ms (how far under is "well" is not
// stated, so the margin is printed, not judged); and each step but the build
// on a tree of four times the size (the top-level commands repeated under
// names of their own) at most 2 x 4 = 8x the time on the whole tree (linear
// is 4x, quadratic 16x). The build is of the program's one tree and has no
// larger size to compare with.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "cli/tree/complete.h"
#include "cli/tree/help.h"
#include "cli/tree/parser.h"
#include "support/goals.h"

using namespace quarn::cli;

namespace {

std::size_t g_sink = 0;
constexpr double kStepBoundUs = 10'000;
constexpr int kScale = 4;

double mean_us(int rounds, const std::function<std::size_t()>& fn) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) g_sink += fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

double measure(const char* name, int rounds, const std::function<std::size_t()>& fn) {
  const double us = mean_us(rounds, fn);
  std::printf("%-28s %10.1f us\n", name, us);
  return us;
}

// The whole tree with its top-level commands repeated `copies` times in all,
// each repetition under names (and aliases) of its own.
Command scaled(const Command& root, int copies) {
  Command big = root;
  for (int k = 1; k < copies; ++k)
    for (const auto& c : root.subcommands) {
      Command copy = c;
      const std::string suffix = "-x" + std::to_string(k);
      copy.name += suffix;
      for (auto& a : copy.visible_aliases) a += suffix;
      for (auto& a : copy.hidden_aliases) a += suffix;
      big.subcommands.push_back(std::move(copy));
    }
  return big;
}

}  // namespace

int main() {
  const Command root = build_root_command();
  const Command big = scaled(root, kScale);
  const std::vector<std::string> argv{"quarnctl", "--repo", "a/b", "issue", "list", "-s", "closed", "--limit", "50"};
  bench::Goals goals;
  auto under_bound = [&](const std::string& name, double us) {
    goals.check(us < kStepBoundUs, fmt::format("{}: under 10 ms ({:.1f} us)", name, us));
  };
  struct Step {
    std::string name;
    int rounds;
    std::function<std::size_t(const Command&)> fn;
  };
  std::vector<Step> steps = {
      {"parse issue list", 200, [&](const Command& t) { return parse(t, argv).path.size(); }},
      {"help issue list", 200,
       [](const Command& t) {
         return render_help(t, {"issue", "list"}).size();
       }},
      {"help root (error)", 200, [](const Command& t) { return parse(t, {"quarnctl"}).text.size(); }},
  };
  for (auto shell : {Shell::Bash, Shell::Zsh, Shell::Fish, Shell::PowerShell, Shell::Elvish})
    steps.push_back({"completion " + std::string(shell_word(to_shell_kind(shell))), 10,
                     [shell](const Command& t) { return completion_script(shell, t).size(); }});

  under_bound("build_root_command",
              measure("build_root_command", 20, [] { return build_root_command().subcommands.size(); }));
  std::vector<double> whole;
  for (const auto& s : steps) {
    whole.push_back(measure(s.name.c_str(), s.rounds, [&] { return s.fn(root); }));
    under_bound(s.name, whole.back());
  }
  std::printf("tree of %dx the size (%zu top-level commands), growth over the whole tree (linear %d):\n", kScale,
              big.subcommands.size(), kScale);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double us = mean_us(steps[i].rounds, [&] { return steps[i].fn(big); });
    const double growth = us / whole[i];
    std::printf("  %-26s %10.1f us %6.2fx\n", steps[i].name.c_str(), us, growth);
    goals.check(growth <= 2.0 * kScale, fmt::format("{}: linear in the size of the tree ({:.2f}x at {}x the size)",
                                                    steps[i].name, growth, kScale));
  }
  std::printf("(checksum %zu)\n", g_sink);
  return goals.finish();
}
