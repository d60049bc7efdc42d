// doctor in-process, offline: the checks that need no network.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "../handler_harness.h"
#include "core/token.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

class Doctor : public HandlerTest {
 protected:
  Doctor() {
    if (const char* t = std::getenv("QUARN_TOKEN")) old_token_ = t;
    ::unsetenv("QUARN_TOKEN");
    // The credential-store probe must not hold the test up.
    util::seams::set_keyring_timeout(std::chrono::milliseconds(300));
  }
  ~Doctor() override {
    util::seams::set_keyring_timeout(std::chrono::milliseconds(0));
    if (old_token_) ::setenv("QUARN_TOKEN", old_token_->c_str(), 1);
  }

 private:
  std::optional<std::string> old_token_;
};

TEST_F(Doctor, OfflineReportWithATokenInTheFile) {
  home.config(
      "[auth.\"d.example\"]\nuser = \"u\"\n\n[auth.\"d.example\".users.u]\nstorage = \"config\"\n"
      "token = \"令牌abc\"\n");
  auto r = run({"--domain", "d.example", "doctor", "--offline", "--json"});
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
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
  EXPECT_EQ(r.out.rfind("\n🩺  quarnctl doctor\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("未找到 token"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("不存在（首次运行属正常）"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quarn::test
