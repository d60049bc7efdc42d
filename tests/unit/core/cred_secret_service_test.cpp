// The Secret Service backend against a real gnome-keyring-daemon on a private
// session bus. The outer test re-runs this binary under dbus-run-session with a
// marker variable; the inner run starts the daemon and talks to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/credentials/store.h"
#include "core/token.h"
#include "support/run_cli.h"
#include "util/process.h"

using namespace quarn::core;

namespace {

// cred_support.cpp looks for the same name before main and then leaves the fake store uninstalled,
// so the two spellings must stay equal.
constexpr const char* kInner = "QUARN_TEST_REAL_KEYRING_INNER";

TEST(SecretService, RoundTripThroughRealDaemon) {
  if (std::getenv(kInner)) {
    // Inner half: this process sits on the private bus.
    quarn::util::SpawnOptions daemon;
    daemon.argv = {"gnome-keyring-daemon", "--unlock", "--components=secrets"};
    // The daemon reads the unlocking password from standard input, so no prompt appears.
    daemon.stdin_data = "test-password";
    auto started = quarn::util::run_process(daemon);
    ASSERT_TRUE(started.ok()) << started.err;
    // Makes sure that the fake store is not answering in the daemon's place.
    EXPECT_EQ(keyring_backend_name(), "Secret Service");

    const std::string svc = "quarnctl:keyring.test", acct = "alice";
    auto missing = keyring_get_with_timeout(svc, acct);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, KeyringError::Kind::NotFound) << keyring_error_text(missing.error());

    ASSERT_TRUE(keyring_set_with_timeout(svc, acct, "first"));
    // A second set for the same pair must replace the first value, and the JSON text must come
    // back unchanged.
    ASSERT_TRUE(keyring_set_with_timeout(svc, acct, R"({"access_token":"x","expires_at":1})"));
    auto got = keyring_get_with_timeout(svc, acct);
    ASSERT_TRUE(got) << keyring_error_text(got.error());
    EXPECT_EQ(*got, R"({"access_token":"x","expires_at":1})");
    // Same service, other account: a lookup that matched on the service alone would find alice's
    // secret.
    EXPECT_EQ(keyring_get_with_timeout(svc, "bob").error().kind, KeyringError::Kind::NotFound);

    ASSERT_TRUE(keyring_delete_with_timeout(svc, acct));
    // Deleting an absent entry is reported as NotFound, not as success.
    auto again = keyring_delete_with_timeout(svc, acct);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, KeyringError::Kind::NotFound);
    return;
  }
  if (!quarn::util::find_on_path("gnome-keyring-daemon") || !quarn::util::find_on_path("dbus-run-session"))
    GTEST_SKIP() << "gnome-keyring-daemon or dbus-run-session not installed";

  quarn::test::TempDir home;
  auto runtime = home.path() / "run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  quarn::util::SpawnOptions o;
  o.argv = {"dbus-run-session", "--", self, "--gtest_filter=SecretService.RoundTripThroughRealDaemon"};
  o.env_set = {{kInner, "1"}, {"HOME", home.str()}, {"XDG_RUNTIME_DIR", runtime.string()}};
  // The backend variable holds this process's fake store; inherited, it would keep the child from
  // the real one. The bus address goes too, so that only the private bus is in reach.
  o.env_unset = {"DBUS_SESSION_BUS_ADDRESS", credentials::kBackendEnv};
  o.stdin_null = true;
  auto r = quarn::util::run_process(o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(SecretService, NoSessionBusFailsFast) {
  if (std::getenv(kInner)) GTEST_SKIP();
  // Built directly, since the usual selection in this process leads to the fake.
  auto b = credentials::make_secret_service_backend();
  // The values are copied because changing the environment can invalidate what getenv returned.
  std::optional<std::string> old_addr, old_rt;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_addr = a;
  if (const char* a = std::getenv("XDG_RUNTIME_DIR")) old_rt = a;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-quarn-runtime", 1);
  auto start = std::chrono::steady_clock::now();
  auto r = b->get("quarnctl:x", "u");
  auto took = std::chrono::steady_clock::now() - start;
  // Restored before the assertions: a failing ASSERT returns at once and would leave later tests
  // with the altered variables.
  if (old_addr) ::setenv("DBUS_SESSION_BUS_ADDRESS", old_addr->c_str(), 1);
  if (old_rt) ::setenv("XDG_RUNTIME_DIR", old_rt->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_FALSE(r);
  // An unreachable store must not look like a missing entry, which would be NotFound.
  EXPECT_EQ(r.error().kind, credentials::StoreError::Kind::Failed);
  // Far below the bus's own timeout of 25 s, which a wait for an absent service would meet.
  EXPECT_LT(took, std::chrono::seconds(15));
}

}  // namespace
