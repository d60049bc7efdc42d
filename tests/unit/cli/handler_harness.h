#pragma once
// Runs a command line in-process, the way the binary would after aliases,
// with captured streams and a client pointed at a fake platform:
//
//   test::FakePlatform fake;
//   fake.on("GET", "/user/gpg-keys", Reply{.body = "[]"});
//   auto r = run_handler({"gpg-key", "list"}, fake);
//   EXPECT_EQ(r.exit, 0);
//   EXPECT_EQ(r.err, "当前账号未配置 GPG key。…\n");
//
// HOME is a fresh temporary folder for the fixture's lifetime (configuration,
// extension state and the like land there). A route of the fixture's fake
// that no run used fails the test when the fixture goes (FakePlatform).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/tree/model.h"
#include "support/fake_platform.h"
#include "support/run_cli.h"
#include "support/text_compare.h"

namespace quarn::test {

struct HandlerResult {
  int exit = 0;     // 0, the command's own status, 1 for an error, 2 for a usage error
  std::string out;  // standard output
  std::string err;  // standard error, with "错误: …" as main prints it
};

struct HandlerOptions {
  std::string stdin_text;
  bool terminal = false;  // stdout, stderr and stdin answer is_terminal()
  std::string token = "tok";
  std::string repo = "g/r";  // the client's repository, and the context's without --repo
};

// While one lives, the client the harness makes has no repository of its
// own: the context finds it as the program would (none outside a checkout,
// with the context's reason on the requests that need one).
class NoClientRepo {
 public:
  NoClientRepo();
  ~NoClientRepo();
  NoClientRepo(const NoClientRepo&) = delete;
  NoClientRepo& operator=(const NoClientRepo&) = delete;
};

// `fake` may be null for commands that send nothing.
HandlerResult run_handler(std::vector<std::string> args, const FakePlatform* fake, const HandlerOptions& o = {});
inline HandlerResult run_handler(std::vector<std::string> args, const FakePlatform& fake,
                                 const HandlerOptions& o = {}) {
  return run_handler(std::move(args), &fake, o);
}

// The same against the program's tree with `command` in the place of the
// sub-command of its name in the top-level group `group`, or added to the
// group when it has none of that name (a command written elsewhere, run as
// the program would run it there).
HandlerResult run_handler_with(const std::string& group, cli::Command command, std::vector<std::string> args,
                               const FakePlatform* fake, const HandlerOptions& o = {});

// A fixture with a fake platform and a temporary HOME.
class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest() {
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    ::setenv("HOME", home.str().c_str(), 1);
  }
  ~HandlerTest() override {
    if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    else ::unsetenv("HOME");
  }

  HandlerResult run(std::vector<std::string> args, const HandlerOptions& o = {}) {
    return run_handler(std::move(args), &fake, o);
  }

  TempHome home;
  FakePlatform fake;

 private:
  std::optional<std::string> old_home_;
};

}  // namespace quarn::test
