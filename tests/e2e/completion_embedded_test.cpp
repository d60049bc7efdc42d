// The executable writes completion scripts made at build time; they must stay
// byte for byte what the command tree generates now, on both the front-end
// path and the main-body path (after global options).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "support/run_cli.h"

namespace quarn::cli {
// Weak here too, so this program links without the build-time copy.
std::string_view embedded_completion_script(int shell) __attribute__((weak));
}  // namespace quarn::cli

namespace {

using quarn::cli::Shell;
using quarn::test::run_cli;

// Where two texts part, for a readable failure instead of a megabyte diff.
std::string first_difference(const std::string& got, const std::string& want) {
  auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  auto at = static_cast<std::size_t>(g - got.begin());
  auto from = at < 40 ? 0 : at - 40;
  return "sizes " + std::to_string(got.size()) + " vs " + std::to_string(want.size()) + ", first difference at " +
         std::to_string(at) + ":\n  got:  " + got.substr(from, 80) + "\n  want: " + want.substr(from, 80);
}

TEST(CompletionEmbedded, TestProgramGeneratesAtRunTime) {
  // Otherwise the comparisons below would check the embedded copy against itself.
  EXPECT_EQ(&quarn::cli::embedded_completion_script, nullptr);
}

TEST(CompletionEmbedded, EveryShellMatchesTheTreeByteForByte) {
  const quarn::cli::Command root = quarn::cli::build_root_command();
  for (const auto& [shell, word] : value_enum_table(static_cast<const Shell*>(nullptr))) {
    const std::string want = quarn::cli::completion_script(shell, root);
    ASSERT_FALSE(want.empty()) << word;
    auto r = run_cli({"completion", "-s", std::string(word)});
    EXPECT_EQ(r.exit_code, 0) << word;
    EXPECT_EQ(r.err, "") << word;
    EXPECT_TRUE(r.out == want) << word << ": " << first_difference(r.out, want);
  }
}

TEST(CompletionEmbedded, MainBodyPathWritesTheSameScript) {
  const std::string want = quarn::cli::completion_script(Shell::Bash, quarn::cli::build_root_command());
  auto r = run_cli({"--repo", "x", "completion", "-s", "bash"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == want) << first_difference(r.out, want);
}

}  // namespace
