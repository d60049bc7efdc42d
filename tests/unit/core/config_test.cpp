#include "core/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/run_cli.h"
#include "util/error.h"

using namespace quarn::core;

namespace {

// Points HOME at a fresh folder for the duration of a test.
class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    ::setenv("HOME", home_.str().c_str(), 1);
  }
  void TearDown() override {
    if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    else ::unsetenv("HOME");
  }
  quarn::test::TempDir home_;
  std::optional<std::string> old_home_;
};

struct RoundTrip {
  const char* name;
  const char* text;  // canonical text: reads and writes back unchanged
};

class ConfigRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ConfigRoundTrip, CanonicalTextSurvivesReadAndWrite) {
  auto cfg = config_from_toml(GetParam().text);
  EXPECT_EQ(config_to_toml(cfg), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConfigRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", ""},
        RoundTrip{"top_only", "domain = \"quarn.dev\"\ngit_protocol = \"https\"\n"},
        RoundTrip{"full",
                  "domain = \"code.example\"\n"
                  "git_protocol = \"https\"\n"
                  "\n"
                  "[auth.\"code.example\"]\n"
                  "user = \"bob\"\n"
                  "\n"
                  "[auth.\"code.example\".users.alice]\n"
                  "storage = \"config\"\n"
                  "token = \"{\\\"access_token\\\":\\\"a\\\",\\\"expires_at\\\":5}\"\n"
                  "\n"
                  "[auth.\"code.example\".users.bob]\n"
                  "storage = \"keyring\"\n"
                  "\n"
                  "[auth.localhost.users.\"weird name\"]\n"
                  "storage = \"keyring\"\n"
                  "\n"
                  "[templates]\n"
                  "gitignore_repo = \"g/r\"\n"
                  "\n"
                  "[aliases]\n"
                  "co = \"pr checkout\"\n"
                  "sh = \"!echo \\\"hi\\\"\\tthere\"\n"},
        RoundTrip{"legacy_host", "[auth.\"a.b\"]\ntoken = \"t\"\nusername = \"u\"\n"},
        RoundTrip{"empty_tables", "[auth]\n\n[templates]\n\n[aliases]\n"},
        RoundTrip{"empty_host", "[auth.h]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigWrite, OrdersMembersAndHostsWhateverTheInputOrder) {
  auto cfg = config_from_toml(
      "[aliases]\nz = \"1\"\na = \"2\"\n"
      "[auth.zeta]\nusername = \"old\"\nuser = \"x\"\n"
      "[auth.alpha.users.b]\ntoken = \"t\"\nstorage = \"config\"\n"
      "[templates]\nlicense_repo = \"l\"\ngitignore_repo = \"g\"\n"
      "git_protocol_unused = 1\n");
  cfg.domain = "d";
  EXPECT_EQ(config_to_toml(cfg),
            "domain = \"d\"\n\n"
            "[auth.alpha.users.b]\nstorage = \"config\"\ntoken = \"t\"\n\n"
            "[auth.zeta]\nuser = \"x\"\nusername = \"old\"\n\n"
            "[templates]\ngitignore_repo = \"g\"\nlicense_repo = \"l\"\n\n"
            "[aliases]\na = \"2\"\nz = \"1\"\n");
}

TEST(ConfigRead, IgnoresUndeclaredKeysAtEveryLevel) {
  auto cfg = config_from_toml(
      "extra = 1\n[auth.h]\nfoo = \"bar\"\n[auth.h.users.u]\nstorage = \"keyring\"\nnote = 3\n[templates]\nx = 1\n");
  ASSERT_NE(find_host_auth(cfg, "h"), nullptr);
  EXPECT_EQ(config_to_toml(cfg), "[auth.h.users.u]\nstorage = \"keyring\"\n\n[templates]\n");
}

struct BadCase {
  const char* name;
  const char* text;
  const char* needle;  // part of the reader's message
};

class ConfigBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigBad, IsRejectedWithTheReadersMessage) {
  try {
    config_from_toml(GetParam().text);
    FAIL() << "accepted";
  } catch (const quarn::Error& e) {
    EXPECT_NE(e.chain().find(GetParam().needle), std::string::npos) << e.chain();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigBad,
    ::testing::Values(BadCase{"missing_storage", "[auth.h.users.u]\ntoken = \"t\"\n", "missing field `storage`"},
                      BadCase{"capital_storage", "[auth.h.users.u]\nstorage = \"Keyring\"\n", "unknown variant"},
                      BadCase{"wrong_type", "domain = 5\n", "expected a string"},
                      BadCase{"table_expected", "auth = \"x\"\n", "expected a table"},
                      BadCase{"duplicate_key", "domain = \"a\"\ndomain = \"b\"\n", "line 2"},
                      BadCase{"syntax", "domain = \n", "TOML parse error at line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigKeys, GetDefaultSetUnset) {
  Config cfg;
  for (auto k : CONFIG_KEYS) {
    EXPECT_FALSE(config_get_value(cfg, k)) << k;
    EXPECT_TRUE(config_key_default(k)) << k;
  }
  EXPECT_EQ(*config_key_default("templates.license_repo"), "halm/quarnctl/license-templates");
  EXPECT_FALSE(config_key_default("Domain"));

  EXPECT_THROW(config_set_value(cfg, "git_protocol", "ssh"), quarn::Error);
  EXPECT_THROW(config_set_value(cfg, "git_protocol", "HTTPS"), quarn::Error);
  EXPECT_FALSE(cfg.git_protocol);
  try {
    config_set_value(cfg, "Domain", "x");
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(),
              "未知配置项：Domain\n可用配置项：domain, git_protocol, templates.gitignore_repo, templates.license_repo");
  }

  config_set_value(cfg, "templates.gitignore_repo", "g/r");
  config_set_value(cfg, "templates.license_repo", "l/r");
  EXPECT_EQ(config_unset_value(cfg, "templates.license_repo"), "l/r");
  ASSERT_TRUE(cfg.templates);  // the other key keeps the table
  EXPECT_EQ(config_unset_value(cfg, "templates.gitignore_repo"), "g/r");
  EXPECT_FALSE(cfg.templates);
  EXPECT_EQ(config_unset_value(cfg, "templates.gitignore_repo"), std::nullopt);
}

TEST(ConfigAccounts, ActiveAccountRule) {
  HostAuth h;
  EXPECT_FALSE(active_account(h));
  h.username = "legacy";
  EXPECT_EQ(active_account(h), "legacy");
  h.users["bob"] = {};
  h.users["alice"] = {};
  EXPECT_EQ(active_account(h), "alice");
  h.user = "bob";
  EXPECT_EQ(active_account(h), "bob");
  EXPECT_EQ(host_account_names(h), (std::vector<std::string>{"alice", "bob"}));
}

TEST(ConfigAccounts, LegacyHostReadsAsOneConfigAccountAndMigrates) {
  auto cfg = config_from_toml("[auth.h]\nusername = \"old\"\ntoken = \"tok\"\n");
  auto* h = find_host_auth(cfg, "h");
  ASSERT_TRUE(h);
  auto acc = account_auth(*h, "old");
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->storage, TokenStorage::Config);
  EXPECT_EQ(acc->token, "tok");

  set_account(*h, "new", UserAuth{TokenStorage::Keyring, std::nullopt});
  EXPECT_EQ(config_to_toml(cfg),
            "[auth.h]\nuser = \"new\"\n\n"
            "[auth.h.users.new]\nstorage = \"keyring\"\n\n"
            "[auth.h.users.old]\nstorage = \"config\"\ntoken = \"tok\"\n");
}

TEST(ConfigAccounts, LegacyWithoutTokenMigratesToKeyringAccount) {
  HostAuth h;
  h.username = "old";
  h.token = "";
  EXPECT_FALSE(account_auth(h, "old"));  // an empty older token is no account secret
  migrate_legacy_login(h);
  EXPECT_EQ(h.user, "old");
  ASSERT_EQ(h.users.count("old"), 1u);
  EXPECT_EQ(h.users["old"].storage, TokenStorage::Keyring);
  EXPECT_FALSE(h.token);
  EXPECT_FALSE(h.username);
}

TEST(ConfigAccounts, LegacyTokenFillsTokenlessConfigAccount) {
  HostAuth h;
  h.username = "old";
  h.token = "tok";
  h.users["old"] = UserAuth{TokenStorage::Config, std::nullopt};
  h.user = "other";
  migrate_legacy_login(h);
  EXPECT_EQ(h.users["old"].token, "tok");
  EXPECT_EQ(h.user, "other");
}

using ConfigFile = HomeFixture;

TEST_F(ConfigFile, MissingFileLoadsDefaultsAndCreatesNothing) {
  EXPECT_EQ(config_path(), home_.path() / ".quarn" / "config.toml");
  EXPECT_EQ(config_load(), Config{});
  EXPECT_FALSE(std::filesystem::exists(home_.path() / ".quarn"));
}

TEST_F(ConfigFile, SaveCreatesFolderWithOwnerOnlyFile) {
  Config cfg;
  set_config_account(cfg, "h", "u", "secret");
  config_save(cfg);
  struct stat st {};
  ASSERT_EQ(::stat(config_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(config_load(), cfg);
}

TEST_F(ConfigFile, WiderPermissionsAreNarrowedOnWriteAndNoTempFileStays) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  ::chmod(config_path().c_str(), 0644);
  auto cfg = config_load();
  cfg.domain = "b";
  config_save(cfg);
  struct stat st {};
  ASSERT_EQ(::stat(config_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(home_.path() / ".quarn")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"b\"\n");
}

TEST_F(ConfigFile, UnreadableOrBrokenFileIsAnError) {
  std::filesystem::create_directories(config_path());  // a folder in its place
  EXPECT_THROW(config_load(), quarn::Error);
  std::filesystem::remove(config_path());
  home_.write(".quarn/config.toml", "domain = \"\xff\"\n");
  try {
    config_load();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_NE(e.message().find("UTF-8"), std::string::npos);
  }
}

TEST_F(ConfigFile, SaveFailureLeavesNoPartialStateAndReportsIt) {
  home_.write(".quarn", "not a folder");
  EXPECT_EQ(config_load(), Config{});  // the path cannot be reached: defaults
  Config cfg;
  cfg.domain = "x";
  EXPECT_THROW(config_save(cfg), quarn::Error);
}

TEST(ConfigPath, EmptyHomeVariableIsNotAHome) {
  // An empty HOME must not make the file "/.quarn/config.toml"; the password
  // database's home is used instead.
  std::optional<std::string> old;
  if (const char* h = std::getenv("HOME")) old = h;
  ::setenv("HOME", "", 1);
  auto p = config_path();
  if (old) ::setenv("HOME", old->c_str(), 1);
  EXPECT_FALSE(p.empty());
  EXPECT_NE(p.string().rfind("/.quarn/config.toml"), std::string::npos);
  EXPECT_NE(p.string(), "/.quarn/config.toml");
}

}  // namespace
