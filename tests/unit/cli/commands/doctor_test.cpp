// doctor in-process, offline: the checks that need no network.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "core/token.h"
#include "support/own_git_repo.h"
#include "support/scoped_env.h"
#include "util/test_seams.h"
#include "util/text.h"

namespace quarn::test {
namespace {

// Runs the doctor command in-process with a controlled environment and checks its JSON report, its
// text report and its working-tree row. The fixture hides any outer token for the length of a
// test, so a token can only come from what the test itself sets up. The derived fixtures add a git
// repository, and the parameterized one changes it before the command looks at it.
class Doctor : public HandlerTest {
 protected:
  Doctor() {
    // Copied into a string before the unset, since the pointer from getenv may not outlive it.
    if (const char* t = std::getenv("QUARN_TOKEN")) old_token_ = t;
    ::unsetenv("QUARN_TOKEN");
    // The credential-store probe must not hold the test up.
    util::seams::set_keyring_timeout(std::chrono::milliseconds(300));
  }
  ~Doctor() override {
    util::seams::set_keyring_timeout(std::chrono::milliseconds(0));
    // An optional tells a variable that was unset from one set to the empty string; only the
    // latter is put back.
    if (old_token_) ::setenv("QUARN_TOKEN", old_token_->c_str(), 1);
  }

 private:
  std::optional<std::string> old_token_;
};

TEST_F(Doctor, OfflineReportWithATokenInTheFile) {
  // The token is two three-byte characters and three ASCII ones: 9 bytes but 5 characters, so the
  // expected length below fails if bytes are counted.
  home.config(
      "[auth.\"d.example\"]\nuser = \"u\"\n\n[auth.\"d.example\".users.u]\nstorage = \"config\"\n"
      "token = \"令牌abc\"\n");
  auto r = run({"--domain", "d.example", "doctor", "--offline", "--json"});
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // Pieces spanning several lines tie a detail to its own check, so they also depend on key order
  // and indentation.
  for (const char* piece : {"\"detail\": \"config file\",\n      \"group\": \"Auth\",\n      \"name\": \"Token found\"",
                            "\"detail\": \"5 字符\"", "\"detail\": \"PAT 或环境变量无过期信息\"",
                            "\"name\": \"GET /user\",\n      \"status\": \"skip\"", "\"fail\": 0"})
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
  EXPECT_NE(r.out.find("\"detail\": \"" + (home.path() / ".quarn/config.toml").string() + "\""), std::string::npos)
      << r.out;
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Doctor, AFailedCheckEndsWithOneAfterTheTextReport) {
  auto r = run({"--domain", "d.example", "doctor", "--offline"});
  EXPECT_EQ(r.exit, 1);
  // rfind from position 0 matches only a prefix: nothing may be printed ahead of the banner.
  EXPECT_EQ(r.out.rfind("\n🩺  quarnctl doctor\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("未找到 token"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("不存在（首次运行属正常）"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// doctor run with the current folder inside a repository of its own. git
// reads no system or user-wide settings and no GIT_ variable of the outer
// environment (an exported GIT_DIR would point it at another repository).
class DoctorInRepo : public Doctor {
 protected:
  // Members are built in this order and destroyed in reverse, so the environment is already
  // isolated when the repository is made and stays so until it is gone.
  NoOuterGitEnv git_env_;
  ScopedEnv xdg_{"XDG_CONFIG_HOME", nullptr};
  OwnGitRepo repo_;
};

struct TreeCase {
  const char* name;
  std::function<void(const TempDir& repo)> change;  // what happens after the first commit
  const char* row;                                  // the report's line for the check
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class WorkingTree : public DoctorInRepo, public ::testing::WithParamInterface<TreeCase> {};

// The exit code is not checked, because the missing token already makes it 1.
TEST_P(WorkingTree, ShowsTheRowOfGitStatus) {
  GetParam().change(repo_.dir());
  auto r = run({"--domain", "d.example", "doctor", "--offline"});
  // Colour codes could split the row, so it is matched on plain text. The newlines around each row
  // make it match a whole line.
  const std::string plain = util::strip_ansi(r.out);
  EXPECT_NE(plain.find(GetParam().row), std::string::npos) << plain;
}

INSTANTIATE_TEST_SUITE_P(Doctor, WorkingTree,
                         ::testing::Values(TreeCase{"Clean", [](const TempDir&) {}, "\n  ✓ Working tree clean\n"},
                                           TreeCase{"OneUntrackedOneModified",
                                                    [](const TempDir& repo) {
                                                      // One modified file plus one untracked file gives
                                                      // the count of 2 in the row.
                                                      repo.write("a.txt", "two\n");
                                                      repo.write("new.txt", "x\n");
                                                    },
                                                    "\n  ⚠ Working tree clean  2 个未提交/未跟踪文件\n"}),
                         [](const ::testing::TestParamInfo<TreeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quarn::test
