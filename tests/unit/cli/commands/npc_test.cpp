// npc: the three query commands share their options; every command parses
// into its record and, having no run function yet, ends with the not-yet
// error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Npc : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Npc, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"npc", "actions"}, "npc actions"},
      {{"npc", "actions", "--npc", "bot", "--npc-slug", "g/bot", "--since", "2024-01-01", "--until", "2024-02-01",
        "--page", "9223372036854775807", "--limit", "100", "--event", "issue.comment@npc", "--trigger", "me"},
       "npc actions"},
      {{"npc", "commits"}, "npc commits"},
      {{"npc", "commits", "--npc", "bot", "--page", "2", "--limit", "1"}, "npc commits"},
      {{"npc", "prs"}, "npc prs"},
      {{"npc", "prs", "--npc", "bot", "--state", "merged"}, "npc prs"},
      {{"npc", "search", "bot"}, "npc search"},
      {{"npc", "search", "bot", "-L", "20"}, "npc search"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words + std::string(" / ") + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Npc, RangesAndWordsStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"npc", "search", "bot", "-L", "0"}, {"npc", "search", "bot", "-L", "21"},  {"npc", "commits", "--page", "0"},
      {"npc", "prs", "--limit", "101"},    {"npc", "actions", "--event", "push"}, {"npc", "commits", "--state", "open"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
