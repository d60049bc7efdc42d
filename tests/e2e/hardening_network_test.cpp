// A platform that answers with a body that never ends: the command ends with
// the program's own network error instead of growing until memory runs out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "cmd_fixture.h"
#include "support/hostile_server.h"
#include "support/run_cli.h"

namespace {

using quarn::test::HostileServer;
using quarn::test::TempDir;
using quarn::test::TempHome;

TEST(HardeningNetwork, EndlessBodyEndsInANetworkError) {
  std::atomic<int> requests{0};
  HostileServer server([&](int fd, const HostileServer::Pause& pause) {
    ++requests;
    HostileServer::endless_body()(fd, pause);
  });
  TempHome home;
  TempDir repo;
  // The fresh HOME and GIT_CONFIG_NOSYSTEM keep the machine's own git settings out of the
  // repository set up below.
  std::map<std::string, std::string> env{{"HOME", home.str()}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"QUARN_TOKEN", "t"}};
  // An ASSERT leaves just this lambda: a failed git step marks the test failed, yet the lines
  // after the call still run.
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), quarn::test::git_bin());
    auto r = quarn::test::run_program(std::move(args), env, {}, repo.str());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  };
  git({"init", "-q", "-b", "main"});
  git({"remote", "add", "origin", "http://localhost:" + std::to_string(server.port()) + "/g/r.git"});

  // Started after the git setup, so the time limit below covers the command alone.
  auto start = std::chrono::steady_clock::now();
  auto r = quarn::test::run_cli({"api", "/user"}, env, {}, repo.str());
  EXPECT_FALSE(r.signaled) << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("网络错误：error decoding response body for url (http://api.localhost:" +
                       std::to_string(server.port()) + "/user)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
  // The failed read must not be retried, since each retry would take in the endless body again.
  EXPECT_EQ(requests.load(), 1);
}

}  // namespace
