// A store call that fails by throwing (a write error of the store's own file,
// say) is answered at once with its reason, not after the whole time limit as
// a time-out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "core/token.h"
#include "cred_support.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

using namespace quarn::core;

// No room to write a file of any size in this process while it lives.
class NoRoomToWrite {
 public:
  NoRoomToWrite() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomToWrite() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

TEST(KeyringFailure, AStoreThatThrowsIsReportedWithItsReasonNotAsATimeOut) {
  TempDir home;
  ScopedEnv home_env{"HOME", home.str().c_str()};
  ScopedEnv general{"QUARN_TOKEN", nullptr};
  fake_store_reset();
  ASSERT_EQ(store_login("h", "u", "t", false), (StoreOutcome{false, false}));
  const auto before = home.read(".quarn/config.toml");
  // Long past what the store takes to fail: a wait for the limit shows as the time-out's text.
  util::seams::set_keyring_timeout(std::chrono::seconds(30));
  std::string message;
  {
    NoRoomToWrite limit;
    auto cfg = config_load();
    try {
      remove_login(cfg, "h", "u", false);
    } catch (const quarn::Error& e) {
      message = e.message();
    }
  }
  util::seams::set_keyring_timeout(std::chrono::milliseconds(0));
  EXPECT_TRUE(message.starts_with("删除 keyring 中的登录信息失败：")) << message;
  EXPECT_EQ(message.find("超时"), std::string::npos) << message;
  EXPECT_EQ(home.read(".quarn/config.toml"), before);
  fake_store_reset();
}

}  // namespace
}  // namespace quarn::test
