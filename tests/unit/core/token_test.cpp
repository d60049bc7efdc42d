/*
 * Checks how a token is found, stored and removed, against a temporary HOME and a fake credential
 * store. Lookup tests build a Config in memory and pass it to resolve_token or read_account_token;
 * login and logout tests go through store_login and remove_login, then compare the config file
 * with the store's entries. The mode string given to fake_store_reset decides how the store
 * behaves, so it has to be set before the call under test. A reset also replaces the stored
 * entries, which is why some tests seed them again.
 */
#include "core/token.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cred_support.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/test_seams.h"

using namespace quarn::core;
using quarn::test::fake_store_entries;
using quarn::test::fake_store_reset;
using quarn::test::ScopedEnv;

namespace {

// A fresh HOME, no token variables and an empty fake store for each test.
class TokenTest : public ::testing::Test {
 protected:
  // The fake store outlives a single test, so entries and a failure mode left by the previous one
  // are cleared here.
  void SetUp() override { fake_store_reset(); }
  // The keyring limit is global too. Zero ends an override such as the 20 ms one below; otherwise
  // later tests would time out early.
  void TearDown() override { quarn::util::seams::set_keyring_timeout(std::chrono::milliseconds(0)); }
  Config load() { return config_load(); }

  // Must stay declared before home_env_, whose initializer reads its path. Members are destroyed
  // in reverse, so HOME stops pointing at the folder before the folder object goes.
  quarn::test::TempDir home_;
  ScopedEnv home_env_{"HOME", home_.str().c_str()};
  // Null means the variable is absent, so a token exported in the developer's shell cannot take
  // precedence over the config under test.
  ScopedEnv general_{"QUARN_TOKEN", nullptr};
  ScopedEnv per_domain_{"QUARN_TOKEN_quarntest", nullptr};
};

// Builds a config that says the secret is in the keyring but holds no token text. The store is not
// touched, so each test decides what the lookup meets there.
Config keyring_account(const std::string& host, const std::string& name) {
  Config cfg;
  set_account(host_auth_entry(cfg, host), name, UserAuth{TokenStorage::Keyring, std::nullopt});
  return cfg;
}

// The fake store's secret for an entry, empty when absent.
std::string stored(const std::string& service, const std::string& account) {
  // Kept in a local so that the iterator stays valid until the return. A stored empty secret gives
  // the same result as a missing entry.
  auto e = fake_store_entries();
  auto it = e.find({service, account});
  return it == e.end() ? std::string() : it->second;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// "code-x.Dev.local" loses one hyphen and two dots and keeps its capital D. Hosts that differ only
// in those characters therefore share a variable, while the keyring service name keeps the host
// unchanged.
TEST(TokenNames, EnvSuffixDropsDotsAndHyphensKeepingCase) {
  EXPECT_EQ(token_env_name("code-x.Dev.local"), "QUARN_TOKEN_codexDevlocal");
  EXPECT_EQ(keyring_service_name("quarn.dev"), "quarnctl:quarn.dev");
}

// The per-domain variable beats the general one, which beats the config file. An empty variable
// counts as unset: "" with "gen" gives "gen", and an empty general variable falls through to
// "from-file".
TEST_F(TokenTest, EnvironmentPrecedence) {
  Config cfg;
  set_config_account(cfg, "quarn-test", "u", "from-file");
  struct Case {
    const char* per_domain;
    const char* general;
    std::string token;
    TokenSource::Kind kind;
  } cases[] = {
      {"dom", "gen", "dom", TokenSource::Kind::EnvDomain},
      {"", "gen", "gen", TokenSource::Kind::EnvGeneral},
      {nullptr, "gen", "gen", TokenSource::Kind::EnvGeneral},
      {nullptr, "", "from-file", TokenSource::Kind::ConfigFile},
  };
  for (const auto& c : cases) {
    ScopedEnv a("QUARN_TOKEN_quarntest", c.per_domain);
    ScopedEnv b("QUARN_TOKEN", c.general);
    auto r = resolve_token("quarn-test", cfg);
    ASSERT_TRUE(r.is_found());
    EXPECT_EQ(r.value->token, c.token);
    EXPECT_EQ(r.value->source.kind, c.kind);
    if (c.kind == TokenSource::Kind::EnvDomain) {
      EXPECT_EQ(r.value->source.env_name, "QUARN_TOKEN_quarntest");
      // This returns the name of the variable in effect, not the token in it.
      EXPECT_EQ(env_token_for_domain("quarn-test"), "QUARN_TOKEN_quarntest");
    }
    if (c.kind == TokenSource::Kind::ConfigFile) {
      EXPECT_EQ(r.value->account, "u");
      EXPECT_FALSE(env_token_for_domain("quarn-test"));
    }
  }
}

TEST_F(TokenTest, ConfigAccountTokenAndItsFailures) {
  Config cfg;
  // The token field may hold an OAuth blob as JSON text; the lookup decodes it and hands out only
  // the access token.
  set_config_account(cfg, "h", "u", R"({"access_token":"acc","refresh_token":"r","expires_at":9})");
  auto r = resolve_token("h", cfg);
  ASSERT_TRUE(r.is_found());
  EXPECT_EQ(r.value->token, "acc");  // an OAuth login kept in the file
  EXPECT_EQ(r.value->source.display(), "config file");

  // The account is still listed but has no token, which is a failure with a message. A host with
  // no entry at all is merely not found. client_token gives no value for the failed lookup.
  cfg.auth["h"].users["u"].token.reset();
  r = resolve_token("h", cfg);
  ASSERT_TRUE(r.is_failed());
  EXPECT_EQ(r.failure->message, "配置文件中未找到 token");
  EXPECT_TRUE(resolve_token("other", cfg).is_not_found());
  EXPECT_FALSE(client_token("h", cfg));
}

TEST_F(TokenTest, FirstAccountInByteOrderWithoutActiveUser) {
  Config cfg;
  auto& h = host_auth_entry(cfg, "h");
  // Users are written straight into the map, so no active user is set. Adding bob first shows that
  // the name decides, not the order of insertion.
  h.users["bob"] = UserAuth{TokenStorage::Config, "b"};
  h.users["alice"] = UserAuth{TokenStorage::Config, "a"};
  EXPECT_EQ(client_token("h", cfg), "a");
}

TEST_F(TokenTest, KeyringStates) {
  auto cfg = keyring_account("h", "u");
  fake_store_reset("ok", {{{"quarnctl:h", "u"}, "secret"}});
  auto r = resolve_token("h", cfg);
  ASSERT_TRUE(r.is_found());
  EXPECT_EQ(r.value->token, "secret");
  EXPECT_EQ(r.value->source.kind, TokenSource::Kind::Keyring);

  // The store works but is empty. Since the config promises a token there, the missing entry is a
  // failure and not "not found".
  fake_store_reset("ok");
  r = resolve_token("h", cfg);
  ASSERT_TRUE(r.is_failed());
  EXPECT_EQ(r.failure->message, "keyring 中未找到对应 token");
  EXPECT_EQ(r.failure->source.kind, TokenSource::Kind::Keyring);

  // The entry is present this time, so the failure can only come from the store itself, and its
  // own message is passed on.
  fake_store_reset("fail", {{{"quarnctl:h", "u"}, "secret"}});
  r = resolve_token("h", cfg);
  ASSERT_TRUE(r.is_failed());
  EXPECT_EQ(r.failure->message, "fake credential store failure");
}

TEST_F(TokenTest, HangingStoreTimesOutAfterThreeSeconds) {
  auto cfg = keyring_account("h", "u");
  fake_store_reset("hang");
  auto start = std::chrono::steady_clock::now();
  auto r = resolve_token("h", cfg);
  // Only a lower bound is checked, so a slow machine cannot fail the test.
  EXPECT_GE(seconds_since(start), 3.0);
  ASSERT_TRUE(r.is_failed());
  EXPECT_EQ(r.failure->message, "访问 keyring 超时");
}

struct SecretCase {
  const char* text;
  const char* token;
  bool oauth;
  bool refresh;
  std::int64_t expires;
};

// Text counts as an OAuth blob only if all of it is one JSON object with a single string
// access_token. Anything else, such as a repeated key, a number, a missing access_token or
// trailing text, is returned whole as a plain token. Unknown members are ignored, and a missing
// expiry reads as 0.
TEST(StoredSecret, DecodeTable) {
  const SecretCase cases[] = {
      {"plain-pat", "plain-pat", false, false, 0},
      {R"({"access_token":"a","refresh_token":"r","expires_at":42})", "a", true, true, 42},
      {R"({"access_token":"a"})", "a", true, false, 0},
      {R"({"access_token":"a","other":[1,{"x":2}]})", "a", true, false, 0},
      {R"({"access_token":"a","access_token":"b"})", R"({"access_token":"a","access_token":"b"})", false, false, 0},
      {R"({"access_token":5})", R"({"access_token":5})", false, false, 0},
      {R"({"refresh_token":"r"})", R"({"refresh_token":"r"})", false, false, 0},
      {R"({"access_token":"a"} x)", R"({"access_token":"a"} x)", false, false, 0},
  };
  for (const auto& c : cases) {
    auto d = decode_stored_secret(c.text);
    EXPECT_EQ(d.token, c.token) << c.text;
    EXPECT_EQ(d.is_oauth, c.oauth) << c.text;
    EXPECT_EQ(d.has_refresh, c.refresh) << c.text;
    EXPECT_EQ(d.expires_at, c.expires) << c.text;
  }
}

// The text is compared exactly: no spaces, quotes escaped, an unset refresh token left out. The
// expiry is written even when it is negative or the default 0.
TEST(StoredSecret, BlobIsCompactWithExpiryAlwaysWritten) {
  OAuthSecretBlob b;
  b.access_token = "a\"b";
  b.refresh_token = "r";
  b.expires_at = -5;
  EXPECT_EQ(oauth_blob_to_json(b), R"({"access_token":"a\"b","refresh_token":"r","expires_at":-5})");
  OAuthSecretBlob c;
  c.access_token = "x";
  EXPECT_EQ(oauth_blob_to_json(c), R"({"access_token":"x","expires_at":0})");
}

TEST_F(TokenTest, LoginIntoStoreRecordsKeyringAccount) {
  auto out = store_login("h", "u", "tok", false);
  // The first flag says that the token went into the file, the second that this was a fallback
  // from a store that was asked for. An insecure login gives {true, false}, a failed store {true,
  // true}.
  EXPECT_EQ(out, (StoreOutcome{false, false}));
  EXPECT_EQ(stored("quarnctl:h", "u"), "tok");
  auto cfg = load();
  EXPECT_EQ(cfg.auth["h"].user, "u");
  // The file records only where the secret is kept, never a second copy of it.
  EXPECT_EQ(cfg.auth["h"].users["u"], (UserAuth{TokenStorage::Keyring, std::nullopt}));
  EXPECT_EQ(client_token("h", cfg), "tok");
}

TEST_F(TokenTest, InsecureLoginAndFallbackUseTheFile) {
  EXPECT_EQ(store_login("h", "a", "t1", true), (StoreOutcome{true, false}));
  EXPECT_TRUE(fake_store_entries().empty());
  fake_store_reset("fail");
  EXPECT_EQ(store_login("h", "b", "t2", false), (StoreOutcome{true, true}));
  auto cfg = load();
  EXPECT_EQ(cfg.auth["h"].users["a"].token, "t1");
  EXPECT_EQ(cfg.auth["h"].users["b"].token, "t2");
  // Each login makes its account the active one, so b replaces a.
  EXPECT_EQ(cfg.auth["h"].user, "b");
}

TEST_F(TokenTest, SlowStoreFallsBackToFileAndLateWriteStillLands) {
  // A shortened limit; the store answers long after it.
  quarn::util::seams::set_keyring_timeout(std::chrono::milliseconds(20));
  fake_store_reset("delay 600");
  EXPECT_EQ(store_login("h", "u", "tok", false), (StoreOutcome{true, true}));
  EXPECT_EQ(load().auth["h"].users["u"].token, "tok");
  // The abandoned call still finishes its write.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  // The abandoned write is only visible through its effect, hence the polling; the deadline merely
  // keeps a lost write from hanging the run. Leaving earlier could let the write land in the next
  // test's store after its reset.
  while (stored("quarnctl:h", "u") != "tok" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(stored("quarnctl:h", "u"), "tok");
}

// Moving an account to the keyring must also clear the plain token from the file, so the whole
// UserAuth is compared.
TEST_F(TokenTest, KeyringLoginOverwritesFileToken) {
  store_login("h", "u", "old", true);
  store_login("h", "u", "new", false);
  EXPECT_EQ(load().auth["h"].users["u"], (UserAuth{TokenStorage::Keyring, std::nullopt}));
}

TEST_F(TokenTest, SaveFailureRollsBackStoreEntry) {
  // A regular file in the folder's place makes saving the config fail. By then the secret is in
  // the store, so the login has to take it out again.
  home_.write(".quarn", "a file where the folder should be");
  try {
    store_login("h", "u", "tok", false);
    FAIL() << "no error";
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "写入认证配置失败");
    EXPECT_FALSE(e.causes().empty());
  }
  EXPECT_TRUE(fake_store_entries().empty());

  // Writes succeed in this mode and deletes fail, so the rollback itself breaks. Its error becomes
  // the main message, and the save error that started it moves to the first cause.
  fake_store_reset("fail-delete");
  try {
    store_login("h", "u", "tok", false);
    FAIL() << "no error";
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "回滚 keyring 失败（h / u）：fake credential store failure");
    ASSERT_GE(e.causes().size(), 2u);
    EXPECT_EQ(e.causes()[0], "写入认证配置失败");
  }
}

// A login that the file cannot take (a broken file, one that may not be
// replaced) leaves the store and the file as they were, the account's
// earlier secret included.
TEST_F(TokenTest, LoginTheFileRefusesKeepsTheEarlierSecret) {
  struct Case {
    const char* name;
    void (*spoil)(const std::filesystem::path& file);
  };
  const Case cases[] = {
      {"broken file", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::app) << "[aliases\n"; }},
      {"read-only file",
       [](const std::filesystem::path& f) { std::filesystem::permissions(f, std::filesystem::perms::owner_read); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_store_reset();
    // The previous pass left a spoiled file, which would make the setup login below fail.
    std::filesystem::remove_all(home_.path() / ".quarn");
    store_login("h", "u", "old", false);
    auto file = config_path();
    c.spoil(file);
    auto before = home_.read(".quarn/config.toml");
    EXPECT_THROW(store_login("h", "u", "new", false), quarn::Error);
    // Undoing the login by just deleting the entry would lose "old"; the earlier value has to
    // survive.
    EXPECT_EQ(stored("quarnctl:h", "u"), "old");
    EXPECT_EQ(home_.read(".quarn/config.toml"), before);
    // The write permission comes back so that the next pass and the folder's cleanup meet an
    // ordinary file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST_F(TokenTest, OAuthLoginStoresBlobText) {
  OAuthSecretBlob b;
  b.access_token = "acc";
  b.expires_at = 100;
  store_oauth_login("h", b, "u", false);
  // The store receives the blob as JSON text, without the refresh token that was never set.
  // Reading it back therefore gives has_refresh as false.
  EXPECT_EQ(stored("quarnctl:h", "u"), R"({"access_token":"acc","expires_at":100})");
  auto s = read_account_token("h", "u", load());
  ASSERT_TRUE(s.is_found());
  EXPECT_TRUE(s.value->is_oauth);
  EXPECT_FALSE(s.value->has_refresh);
  EXPECT_EQ(s.value->expires_at, 100);
  EXPECT_EQ(s.value->token, "acc");
}

TEST_F(TokenTest, ReadAccountTokenStates) {
  Config cfg;
  // An empty token in the file is treated as a missing one, as the failure below shows.
  set_config_account(cfg, "h", "filed", "");
  // set_account also makes "kr" the active user, which the account list at the end relies on.
  set_account(host_auth_entry(cfg, "h"), "kr", UserAuth{TokenStorage::Keyring, std::nullopt});
  EXPECT_TRUE(read_account_token("h", "nobody", cfg).is_not_found());
  // "kr" exists, but only under host "h"; accounts are looked up per host.
  EXPECT_TRUE(read_account_token("x", "kr", cfg).is_not_found());
  auto f = read_account_token("h", "filed", cfg);
  ASSERT_TRUE(f.is_failed());
  EXPECT_EQ(f.failure->message, "配置文件中未找到 token");
  auto k = read_account_token("h", "kr", cfg);
  ASSERT_TRUE(k.is_failed());
  EXPECT_EQ(k.failure->message, "keyring 中未找到对应 token");

  auto accounts = list_accounts("h", cfg);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].name, "filed");
  EXPECT_TRUE(accounts[0].in_config);
  EXPECT_FALSE(accounts[0].active);
  EXPECT_EQ(accounts[1].name, "kr");
  EXPECT_TRUE(accounts[1].active);
}

TEST_F(TokenTest, LogoutPromotesRemainingAccountThenDropsHost) {
  store_login("h", "alice", "a", false);
  store_login("h", "bob", "b", false);  // bob is active now
  auto cfg = load();
  auto r = remove_login(cfg, "h", "bob", false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->removed, "bob");
  EXPECT_EQ(r->new_active, "alice");
  // Loaded again from disk, so this proves that the promotion was saved and not just made in
  // memory.
  EXPECT_EQ(load().auth["h"].user, "alice");
  EXPECT_EQ(stored("quarnctl:h", "bob"), "");

  fake_store_reset("ok");  // alice's entry is already gone: not an error
  cfg = load();
  r = remove_login(cfg, "h", "alice", false);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->new_active);
  cfg = load();
  EXPECT_TRUE(cfg.auth.empty());
  // With its last account gone the host's table is dropped as well, leaving an empty auth table. A
  // second logout then finds nothing and returns no result.
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "[auth]\n");
  EXPECT_FALSE(remove_login(cfg, "h", "alice", true));
}

TEST_F(TokenTest, LogoutStoreFailureChangesNothing) {
  store_login("h", "u", "t", false);
  // The reset empties the store, so the entry is put back for the delete to fail on.
  fake_store_reset("fail-delete", {{{"quarnctl:h", "u"}, "t"}});
  auto before = *home_.read(".quarn/config.toml");
  auto cfg = load();
  try {
    remove_login(cfg, "h", "u", false);
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "删除 keyring 中的登录信息失败：fake credential store failure");
  }
  // The account must stay in the file while its secret is still in the store; otherwise nothing
  // would point to that secret any more.
  EXPECT_EQ(*home_.read(".quarn/config.toml"), before);
}

}  // namespace
