// The skill commands in-process: none has a handler yet, so each line ends
// with the not-yet error naming the command it chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Skill : public HandlerTest {};

TEST_F(Skill, EachLineReachesItsCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  const Case cases[] = {
      {{"skill", "install", "o/g/r", "a", "b", "--scope", "user", "--dir", "/tmp/x"}, "skill install"},
      {{"skills", "ls", "--json"}, "skill list"},
      {{"skill", "update", "--all", "--all-agents"}, "skill update"},
      {{"skill", "rm", "a", "--keep-files"}, "skill remove"},
      {{"skill", "preview", "o/g/r", "s"}, "skill preview"},
      {{"skill", "init", "name", "--force"}, "skill init"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n");
  }
}

TEST_F(Skill, AgentAndAllAgentsConflict) {
  for (const char* sub : {"install", "update"}) {
    std::vector<std::string> args{"skill", sub};
    if (std::string(sub) == "install") args.push_back("o/g/r");
    args.insert(args.end(), {"--agent", "a", "--all-agents"});
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << sub;
    EXPECT_EQ(r.err.rfind("error: the argument '--agent <LIST>' cannot be used with '--all-agents'\n", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
