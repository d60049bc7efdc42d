// build: every command parses into its record and, having no run function
// yet, ends with the not-yet error before sending anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Build : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;  // the command as the error names it
};

TEST_F(Build, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"build", "list"}, "build list"},
      {{"build", "list", "-s", "success", "-e", "push", "-b", "main", "-u", "me", "--since", "2024-01-01", "--until",
        "2024-02-01", "-n", "4294967295"},
       "build list"},
      {{"build", "start"}, "build start"},
      {{"build",   "start",       "-b",       "dev",   "-t",        "v1",         "--sha", "abc",
        "-e",      "api_trigger", "--config", "a: 1",  "--env",     "A=1,B=2",    "--env", "C=3",
        "--title", "T",           "--sync",   "--npc", "QuarnMate", "--work-mode"},
       "build start"},
      {{"build", "status", "7"}, "build status"},
      {{"build", "stop", "7"}, "build stop"},
      {{"build", "stage", "7", "p1", "hello"}, "build stage"},
      {{"build", "ai-audit", "7", "p1"}, "build ai-audit"},
      {{"build", "ai-requests", "7", "p1"}, "build ai-requests"},
      {{"build", "ai-requests", "7", "p1", "--page", "-1"}, "build ai-requests"},
      {{"build", "ai-request", "7", "p1", "r1"}, "build ai-request"},
      {{"build", "rerun", "7"}, "build rerun"},
      {{"build", "rerun", "7", "-e", "api_trigger_x", "--sync"}, "build rerun"},
      {{"build", "watch", "7"}, "build watch"},
      {{"build", "watch", "7", "-i", "18446744073709551615", "--max-wait", "0", "--exit-status"}, "build watch"},
      {{"build", "download-log", "p1"}, "build download-log"},
      {{"build", "download-log", "p1", "-o", "log.txt"}, "build download-log"},
      {{"build", "delete-log", "7", "-y"}, "build delete-log"},
      {{"build", "crontab-sync"}, "build crontab-sync"},
      {{"build", "crontab-sync", "dev"}, "build crontab-sync"},
      // Aliases name the command by its own word.
      {{"run", "ls"}, "build list"},
      {{"build", "view", "7"}, "build status"},
      {{"build", "cancel", "7"}, "build stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Build, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "list", "-n", "4294967296"}, {"build", "start", "--npc", "Other"}, {"build", "start", "--work-mode"},
      {"build", "watch", "7", "-i", "-1"},   {"build", "stage", "7", "p1"},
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
