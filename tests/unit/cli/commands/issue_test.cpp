// issue: every command is declared but has no handler yet. Each line below
// parses, fills its record (enums, number lists, optional lists, defaults)
// and ends with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Issue : public HandlerTest {};

TEST_F(Issue, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"issue", "list", "-s", "closed", "-L", "5", "-d", "7", "--sort=-updated_at"}, "issue list"},
      {{"issue", "close", "3,4", "7", "-r", "not-planned", "-c", "done"}, "issue close"},
      {{"issue", "reopen", "-1"}, "issue reopen"},
      {{"issue", "edit", "5", "--set-labels", "a,b", "--invisible", "-p", "-1P"}, "issue edit"},
      {{"issue", "mine", "-g", "-f", "assigned"}, "issue mine"},
      {{"issue", "comment", "5", "--view", "12"}, "issue comment"},
      {{"issue", "download", "--all"}, "issue download"},
      {{"issue", "status"}, "issue status"},
      {{"issue", "properties", "set", "5", "-p", "a=1,b=2"}, "issue properties set"},
      {{"issue", "assignees", "rm", "5", "alice,bob"}, "issue assignees remove"},
      {{"issue", "assignees", "set", "5"}, "issue assignees set"},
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
