// pr: every command is declared but has no handler yet. Each line below
// parses, fills its record and ends with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Pr : public HandlerTest {};

TEST_F(Pr, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"pr", "list", "-s", "all", "-L", "4294967295"}, "pr list"},
      {{"pr", "merge", "4", "-t", "T", "-M", "squash"}, "pr merge"},
      {{"pr", "update", "5", "--set-labels", "x", "--add-reviewer", "a,b"}, "pr edit"},
      {{"pr", "review", "1", "--reply-to", "-3", "-b", "ok", "--work-mode"}, "pr review"},
      {{"pr", "close", "1,2", "3"}, "pr close"},
      {{"pr", "review-comments", "5", "--review-id", "9"}, "pr review-comments"},
      {{"pr", "status"}, "pr status"},
      {{"pr", "assignees", "check", "5", "alice"}, "pr assignees check"},
      {{"pr", "labels", "rm", "5", "x,y"}, "pr labels remove"},
      {{"pr", "labels", "clear", "5", "-y"}, "pr labels clear"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.out, "") << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n") << c.words;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
