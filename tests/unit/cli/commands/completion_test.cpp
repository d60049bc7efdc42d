// completion through the runtime (the path an alias takes to it).
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"
#include "cli/commands/root_command.h"
#include "cli/kit/completion_script.h"
#include "cli/tree/complete.h"

namespace quarn::test {
namespace {

// Checks that completion run through the harness gives the same text as the functions that build
// it, both with and without a shell.
class Completion : public HandlerTest {};

TEST_F(Completion, WithoutAShellTheHintAndStatusTwo) {
  auto r = run({"completion"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, cli::completion_missing_shell_text());
}

TEST_F(Completion, WithAShellTheScriptOfTheWholeTree) {
  auto r = run({"completion", "-s", "fish"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, cli::completion_script(cli::Shell::Fish, cli::build_root_command()));
  // The comparison above would also hold if both sides lacked commands, so one known command name
  // is looked for as well.
  EXPECT_NE(r.out.find("gpg-key"), std::string::npos);
}

}  // namespace
}  // namespace quarn::test
