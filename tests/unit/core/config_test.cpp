/*
 * Checks how the TOML configuration is read, written and updated, first on text in memory and then
 * on files below a temporary HOME. Round trips compare whole texts, so order, quoting and blank
 * lines count as much as values, while rejected input is judged by its error text. The file tests
 * change HOME for the whole process, so they must not overlap with other tests in it. The binary
 * is also its own helper: started with a certain variable set, it performs one update and exits,
 * which lets a test run many writing processes at once.
 */
#include "core/config.h"
#include "core/toml_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/run_cli.h"
#include "util/error.h"

using namespace quarn::core;

namespace {

// Child mode of the many-processes test: this binary, started with the
// variable set, adds one alias to the configuration of its HOME and exits
// before any test runs.
constexpr const char* kChildAliasEnv = "QUARN_CONFIG_TEST_CHILD_ALIAS";
// Initialised before main, and so before the test framework starts. What update_config uses here
// must not depend on dynamically initialised globals of another source file, whose order is not
// fixed.
[[maybe_unused]] const bool kChildDone = [] {
  const char* name = std::getenv(kChildAliasEnv);
  // An ordinary run ends here and goes on to the tests.
  if (!name) return false;
  try {
    update_config([&](Config& c) { c.aliases[name] = std::string("issue list --label ") + name; });
  } catch (...) {
    // An exception leaving a static initialiser would terminate the process; a plain exit code is
    // something the parent can report.
    std::_Exit(3);
  }
  // _Exit keeps main from starting and runs no static destructors or exit handlers. The parent
  // expects this 0 from each child.
  std::_Exit(0);
}();

// Points HOME at a fresh folder for the duration of a test.
class HomeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, since the setenv that follows may invalidate the pointer from getenv.
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    ::setenv("HOME", home_.str().c_str(), 1);
  }
  void TearDown() override {
    if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    else ::unsetenv("HOME");
  }
  quarn::test::TempDir home_;
  // Empty when HOME was not set, in which case TearDown removes the variable instead of leaving an
  // empty one.
  std::optional<std::string> old_home_;
};

struct RoundTrip {
  // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* text;  // canonical text: reads and writes back unchanged
};

class ConfigRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Text is compared, not Config values, so a change of order, quoting or spacing in the writer
// fails here too.
TEST_P(ConfigRoundTrip, CanonicalTextSurvivesReadAndWrite) {
  auto cfg = config_from_toml(GetParam().text);
  EXPECT_EQ(config_to_toml(cfg), GetParam().text);
}

// The cases fix the layout rules. A host name with a dot is quoted, localhost is not. A host with
// only users gets no header of its own, as localhost in "full", but one with nothing at all keeps
// its header, as in "empty_host". Empty tables survive as well, so being present and being filled
// are separate facts.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConfigRoundTrip,
    ::testing::Values(RoundTrip{"empty", ""},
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

// Every value the writer quotes reads back as itself: generated texts of
// every control character (DEL among them), quotes, backslashes and
// multi-byte characters, as a quoted string and through the configuration's
// own writer and reader (values, host and user names, alias names).
TEST(ConfigWrite, EveryQuotedValueReadsBackAsItself) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(28122026);
  const std::string pieces[] = {"\"", "\\", "'", "=", "[", "#", " ", "a", "é", "中", "😀", "\\u0041", "\"\"\""};
  auto gen = [&] {
    std::string s;
    // Up to 11 pieces, possibly none, so empty names and values occur too.
    for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) {
      if (rng() % 2) s += static_cast<char>(rng() % 0x20 == 0 ? 0x7F : rng() % 0x20);  // a control character
      else s += pieces[rng() % std::size(pieces)];
    }
    return s;
  };
  // Stops at 0x7F because a single byte from 0x80 up is not valid UTF-8.
  for (unsigned c = 0; c < 0x80; ++c) {
    const std::string s(1, static_cast<char>(c));
    const std::string doc = "k = " + toml_quote(s) + "\n";
    auto* v = parse_toml(doc)["k"].as_string();
    ASSERT_NE(v, nullptr) << "char " << c;
    EXPECT_EQ(v->get(), s) << "char " << c;
  }
  for (int round = 0; round < 300; ++round) {
    Config cfg;
    cfg.domain = gen();
    cfg.git_protocol = gen();
    const std::string host = gen(), user = gen();
    // The same generated name serves as a value here and as a table key on the next line, so both
    // ways of quoting are tried.
    cfg.auth[host].user = user;
    cfg.auth[host].users[user].token = gen();
    cfg.aliases[gen()] = gen();
    cfg.templates = TemplatesConfig{gen(), gen()};
    const std::string text = config_to_toml(cfg);
    Config back;
    ASSERT_NO_THROW(back = config_from_toml(text)) << text;
    // Equal texts alone do not prove much: a value lost on the first write would be missing from
    // both. The fields are therefore compared with the original as well.
    EXPECT_EQ(config_to_toml(back), text);
    EXPECT_EQ(back.domain, cfg.domain);
    EXPECT_EQ(back.aliases, cfg.aliases);
    // Asserted first, because operator[] below would quietly create a missing host.
    ASSERT_EQ(back.auth.count(host), 1u) << text;
    EXPECT_EQ(back.auth[host].user, user);
    EXPECT_EQ(back.auth[host].users[user].token, cfg.auth[host].users[user].token);
  }
}

// Hosts, users and aliases come out sorted by name, and members in a fixed order, such as user
// before username and storage before token. The last input line belongs to [templates], the header
// above it, and is dropped as undeclared. A domain set after reading still comes out first.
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

// Unknown keys do not make a file invalid, but they are gone after the next save. Here [auth.h]
// also loses its header, since without foo the host holds nothing but a user.
TEST(ConfigRead, IgnoresUndeclaredKeysAtEveryLevel) {
  auto cfg = config_from_toml(
      "extra = 1\n[auth.h]\nfoo = \"bar\"\n[auth.h.users.u]\nstorage = \"keyring\"\nnote = 3\n[templates]\nx = 1\n");
  ASSERT_NE(find_host_auth(cfg, "h"), nullptr);
  EXPECT_EQ(config_to_toml(cfg), "[auth.h.users.u]\nstorage = \"keyring\"\n\n[templates]\n");
}

struct BadCase {
  const char* name;
  const char* text;
  // Matched as a substring, so wording around it may change.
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

// A broken file's error shows the line at fault, but never a value on it:
// the line may hold a token. Over generated secrets in every broken place.
TEST(ConfigBrokenText, ErrorNeverShowsTheValueOnTheBrokenLine) {
  // Each @ is replaced by the secret. The shapes break the text in different ways: strings left
  // open, extra text after a value, a control character, an inline table left open, a bare word
  // and a repeated key. In the multi-line string the secret stands on a line with no key before
  // it.
  const std::vector<std::string> shapes = {
      "[auth.h.users.u]\nstorage = \"config\"\ntoken = \"@\n",
      "[auth.h.users.u]\nstorage = \"config\"\ntoken = \"@\" x\n",
      "[auth.h.users.u]\nstorage = \"config\"\ntoken = '@\n",
      "[auth.h.users.u]\nstorage = \"config\"\ntoken = \"@\u0001\"\n",
      "[auth.h.users]\nu = { storage = \"config\", token = \"@\" \n",
      "[auth.h]\ntoken = @\n",
      "[auth.h]\ntoken = \"\"\"\n@\n",
      "[auth.h]\ntoken = \"@\"\ntoken = \"@\"\n",
  };
  std::mt19937 rng(20261227);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
  for (int round = 0; round < 40; ++round) {
    // The leading "s" makes sure that the bare form is never a valid TOML value such as a number
    // or true. With 6 to 45 more characters the secret is long enough not to turn up in a message
    // by chance.
    std::string secret = "s";
    for (std::size_t n = 6 + rng() % 40; n > 0; --n) secret += alphabet[rng() % alphabet.size()];
    for (const auto& shape : shapes) {
      std::string text = shape;
      // Replaces each @, as the duplicate-key shape has two. The loop ends because the alphabet
      // contains no @.
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, secret);
      SCOPED_TRACE(text);
      try {
        config_from_toml(text);
        // Unlike FAIL, this does not leave the test, so the remaining shapes are still tried.
        ADD_FAILURE() << "accepted";
      } catch (const quarn::Error& e) {
        EXPECT_EQ(e.chain().find(secret), std::string::npos) << e.chain();
        // Hiding the value must not cost the position of the error.
        EXPECT_NE(e.chain().find("TOML parse error at line"), std::string::npos) << e.chain();
      }
    }
  }
}

TEST(ConfigBrokenText, ErrorShowsTheKeyAndATableHeaderAsTheyStand) {
  try {
    config_from_toml("domain = \"a\" b\n");
    FAIL() << "accepted";
  } catch (const quarn::Error& e) {
    // Masking keeps the width: the quoted "a" becomes three stars and the stray b one, so the
    // caret still points at the right column.
    EXPECT_NE(e.message().find("1 | domain = *** *\n  |              ^"), std::string::npos) << e.message();
  }
  try {
    config_from_toml("git_protocol = \"https\"\n[aliases\n");
    FAIL() << "accepted";
  } catch (const quarn::Error& e) {
    // A header holds names and no value, so it is shown unmasked; the same goes for a header on
    // the first line below.
    EXPECT_NE(e.message().find("2 | [aliases\n"), std::string::npos) << e.message();
  }
  try {
    config_from_toml("[aliases\n");
    FAIL() << "accepted";
  } catch (const quarn::Error& e) {
    EXPECT_NE(e.message().find("1 | [aliases\n"), std::string::npos) << e.message();
  }
}

TEST(ConfigKeys, GetDefaultSetUnset) {
  Config cfg;
  // A default is not a value: a fresh Config reports each key as unset, while its default can be
  // asked for separately.
  for (auto k : CONFIG_KEYS) {
    EXPECT_FALSE(config_get_value(cfg, k)) << k;
    EXPECT_TRUE(config_key_default(k)) << k;
  }
  EXPECT_EQ(*config_key_default("templates.license_repo"), "halm/quarnctl/license-templates");
  // Key names are case-sensitive.
  EXPECT_FALSE(config_key_default("Domain"));

  EXPECT_THROW(config_set_value(cfg, "git_protocol", "ssh"), quarn::Error);
  EXPECT_THROW(config_set_value(cfg, "git_protocol", "HTTPS"), quarn::Error);
  // A refused value leaves the configuration as it was.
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
  // Unsetting hands back the value that was removed.
  EXPECT_EQ(config_unset_value(cfg, "templates.license_repo"), "l/r");
  ASSERT_TRUE(cfg.templates);  // the other key keeps the table
  EXPECT_EQ(config_unset_value(cfg, "templates.gitignore_repo"), "g/r");
  // Removing the last key drops the table too, so a save writes no empty [templates].
  EXPECT_FALSE(cfg.templates);
  // Unsetting a key that is not set is no error; there is just nothing to return.
  EXPECT_EQ(config_unset_value(cfg, "templates.gitignore_repo"), std::nullopt);
}

// A chosen user wins, then the first account by name, then the older username. So "legacy" is
// active while it stands alone, alice once accounts exist, although bob was added first, and bob
// once chosen.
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

// The older layout keeps one username and token directly on the host. It can be read as an account
// without being converted; adding another account converts it.
TEST(ConfigAccounts, LegacyHostReadsAsOneConfigAccountAndMigrates) {
  auto cfg = config_from_toml("[auth.h]\nusername = \"old\"\ntoken = \"tok\"\n");
  auto* h = find_host_auth(cfg, "h");
  ASSERT_TRUE(h);
  auto acc = account_auth(*h, "old");
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->storage, TokenStorage::Config);
  EXPECT_EQ(acc->token, "tok");

  // h points into cfg, so the change shows in the text below: the old pair has moved to users.old,
  // and the account just set is the active one.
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
  // With no usable token to carry over, the account is marked as stored in the keyring. Both older
  // fields are cleared, and the name becomes the active user because none was chosen.
  migrate_legacy_login(h);
  EXPECT_EQ(h.user, "old");
  ASSERT_EQ(h.users.count("old"), 1u);
  EXPECT_EQ(h.users["old"].storage, TokenStorage::Keyring);
  EXPECT_FALSE(h.token);
  EXPECT_FALSE(h.username);
}

// An account that already exists under the older name is completed with the token, not replaced,
// and a user already chosen stays active.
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
  // Reading must leave no trace, not even the folder.
  EXPECT_FALSE(std::filesystem::exists(home_.path() / ".quarn"));
}

TEST_F(ConfigFile, SaveCreatesFolderWithOwnerOnlyFile) {
  Config cfg;
  set_config_account(cfg, "h", "u", "secret");
  config_save(cfg);
  struct stat st {};
  ASSERT_EQ(::stat(config_path().c_str(), &st), 0);
  // The mask drops the file type bits. The file can hold tokens, as it does here, so only the
  // owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(config_load(), cfg);
}

// A change that would grow the file past what the reader takes is refused:
// written, it would shut every later run out of the file and its logins.
TEST_F(ConfigFile, ChangePastTheReadersBoundIsRefusedAndKeepsTheFile) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  const std::string expansion(200, 'x');
  auto grow = [&](Config& c) {
    // Stops once the expansions alone exceed the bound: 5243 aliases of 200 bytes make 1048600,
    // over 1048576. Names and quotes only add to that.
    for (std::size_t i = 0; c.aliases.size() * expansion.size() <= kConfigMaxBytes; ++i)
      c.aliases["a" + std::to_string(i)] = expansion;
  };
  try {
    update_config(grow);
    FAIL() << "written";
  } catch (const quarn::Error& e) {
    EXPECT_NE(e.chain().find("配置文件超过"), std::string::npos) << e.chain();
  }
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"a\"\n");
  // Right up to the bound is still written, and read back.
  update_config([&](Config& c) {
    // The alias is first stored empty so that the measured text already includes its name and
    // quotes. Each y then adds exactly one byte, as it needs no escape, and the file lands on the
    // bound itself.
    c.aliases["a"] = "";
    c.aliases["a"] = std::string(kConfigMaxBytes - config_to_toml(c).size(), 'y');
  });
  EXPECT_EQ(std::filesystem::file_size(config_path()), kConfigMaxBytes);
  EXPECT_NO_THROW(config_load());
}

TEST_F(ConfigFile, WiderPermissionsAreNarrowedOnWriteAndNoTempFileStays) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  ::chmod(config_path().c_str(), 0644);
  auto cfg = config_load();
  cfg.domain = "b";
  config_save(cfg);
  struct stat st {};
  ASSERT_EQ(::stat(config_path().c_str(), &st), 0);
  // The mode of the earlier file, 0644, is not carried over by a save.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the file and its lock file, which stays for the next writer.
  std::vector<std::string> entries;
  for (auto& e : std::filesystem::directory_iterator(home_.path() / ".quarn"))
    entries.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"config.toml", "config.toml.lock"}));
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"b\"\n");
}

TEST_F(ConfigFile, UnreadableOrBrokenFileIsAnError) {
  // Only a missing file means defaults; something else in its place is an error.
  std::filesystem::create_directories(config_path());  // a folder in its place
  EXPECT_THROW(config_load(), quarn::Error);
  std::filesystem::remove(config_path());
  // The byte 0xFF cannot occur in UTF-8.
  home_.write(".quarn/config.toml", "domain = \"\xff\"\n");
  try {
    config_load();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_NE(e.message().find("UTF-8"), std::string::npos);
  }
}

TEST_F(ConfigFile, SaveFailureLeavesNoPartialStateAndReportsIt) {
  // With a plain file where the folder belongs, config.toml cannot exist below it. Loading treats
  // that as a missing file, but saving has nowhere to write and must say so.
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
  // HOME is put back before the checks, so they run in the normal environment.
  if (old) ::setenv("HOME", old->c_str(), 1);
  EXPECT_FALSE(p.empty());
  EXPECT_NE(p.string().rfind("/.quarn/config.toml"), std::string::npos);
  EXPECT_NE(p.string(), "/.quarn/config.toml");
}

// ---- concurrent writers ----------------------------------------------------

TEST_F(ConfigFile, TwentyThreadsUpdatingAtOnceLoseNothing) {
  home_.write(".quarn/config.toml", "domain = \"kept.example\"\n");
  constexpr int kWriters = 20;
  // Holds the threads back until the last one has arrived, so that their updates really compete.
  std::latch start(kWriters);
  std::vector<std::jthread> writers;
  std::atomic<int> failures{0};
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] {
      start.arrive_and_wait();
      // An exception leaving a thread would end the whole process, so it is counted instead.
      try {
        update_config([&](Config& c) {
          c.aliases["a" + std::to_string(i)] = "issue list";
          // One writer adds a login as well, to show that accounts outlive the other writers'
          // saves, not just aliases.
          if (i == 7) set_config_account(c, "code.example", "u7", "tok7");
        });
      } catch (...) {
        ++failures;
      }
    });
  // Destroying a jthread joins it, so the counter and the file are final from here on.
  writers.clear();
  EXPECT_EQ(failures.load(), 0);
  Config cfg = config_load();
  // A writer that saved from an outdated read would erase another's alias and leave fewer than 20.
  EXPECT_EQ(cfg.aliases.size(), static_cast<std::size_t>(kWriters));
  EXPECT_EQ(cfg.domain, "kept.example");
  ASSERT_NE(find_host_auth(cfg, "code.example"), nullptr);
  EXPECT_EQ(find_host_auth(cfg, "code.example")->users.at("u7").token, "tok7");
}

// Twenty processes of this binary, each adding its alias through
// update_config (see kChildDone at the top), all at once.
TEST_F(ConfigFile, TwentyProcessesUpdatingAtOnceLoseNothing) {
  // The link names the running binary, which is started again as the child.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  constexpr int kWriters = 20;
  std::latch start(kWriters);
  // Starts at -1 so that a run without a result cannot pass for success. Each thread writes only
  // its own element, so no lock is needed.
  std::vector<int> codes(kWriters, -1);
  {
    // The inner scope joins the threads before the codes are read.
    std::vector<std::jthread> runs;
    for (int i = 0; i < kWriters; ++i)
      runs.emplace_back([&, i] {
        start.arrive_and_wait();
        codes[i] = quarn::test::run_program({self}, {{"HOME", home_.str()}, {kChildAliasEnv, "p" + std::to_string(i)}})
                       .exit_code;
      });
  }
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(codes[i], 0) << "writer " << i;
  Config cfg = config_load();
  EXPECT_EQ(cfg.aliases.size(), static_cast<std::size_t>(kWriters)) << config_to_toml(cfg);
  // The child builds the expansion from the name it was given, so p13 shows that name and value
  // stayed together.
  EXPECT_EQ(cfg.aliases.at("p13"), "issue list --label p13");
}

TEST_F(ConfigFile, FailedUpdateSavesNothing) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  // The callback's exception reaches the caller, and the change it had already made is dropped.
  EXPECT_THROW(update_config([](Config& c) {
                 c.domain = "changed";
                 throw quarn::Error("refused");
               }),
               quarn::Error);
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"a\"\n");
  home_.write(".quarn/config.toml", "domain = [\n");
  // A file that cannot be parsed is left as it stands, not replaced by defaults plus the change,
  // so its owner can still repair it.
  EXPECT_THROW(update_config([](Config& c) { c.domain = "x"; }), quarn::Error);
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = [\n");
  // Another path works the same way; a missing file starts from defaults, and the saved
  // configuration is returned.
  Config saved = update_config_at(home_.path() / "other.toml", [](Config& c) { c.domain = "o"; });
  EXPECT_EQ(saved.domain, "o");
  EXPECT_EQ(*home_.read("other.toml"), "domain = \"o\"\n");
}

// The new text has to reach the link's target. Renaming a new file over the link itself would turn
// it into a plain file and leave the target outdated.
TEST_F(ConfigFile, SaveThroughALinkKeepsTheLink) {
  home_.write("dotfiles/config.toml", "domain = \"a\"\n");
  std::filesystem::create_directories(home_.path() / ".quarn");
  std::filesystem::create_symlink(home_.path() / "dotfiles/config.toml", config_path());
  update_config([](Config& c) { c.domain = "b"; });
  EXPECT_TRUE(std::filesystem::is_symlink(config_path()));
  EXPECT_EQ(*home_.read("dotfiles/config.toml"), "domain = \"b\"\n");
}

// ---- hostile files ---------------------------------------------------------

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Returns the error text for comparison. If nothing is thrown, it records a failure and returns an
// empty string; other exception types pass through.
std::string load_error(const std::function<Config()>& f) {
  try {
    f();
  } catch (const quarn::Error& e) {
    return e.chain();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST(ConfigBounds, DeepOrHugeTextIsAnErrorBeforeTheReaderSeesIt) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"deep header", "[" + repeat("a.", 300000) + "a]\n", "配置文件嵌套过深（第 1 行超过 64 层）"},
      {"deep dotted key", "\n" + repeat("a.", 100) + "a = 1\n", "配置文件嵌套过深（第 2 行超过 64 层）"},
      {"deep inline tables", "a = " + repeat("{b = ", 100) + "1" + repeat("}", 100) + "\n",
       "配置文件嵌套过深（第 1 行超过 64 层）"},
      {"deep arrays", "a = " + repeat("[", 100000) + repeat("]", 100000) + "\n",
       "配置文件嵌套过深（第 1 行超过 64 层）"},
      {"too large", "domain = \"" + std::string(kConfigMaxBytes, 'x') + "\"\n", "配置文件超过 1048576 字节"},
  };
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(load_error([&] { return config_from_toml(c.text); }), c.message) << c.name;
    // A generous limit, meant to catch a check whose cost explodes with depth, not to measure
    // speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
  }
}

// Dots and brackets inside strings and comments are text, not nesting.
TEST(ConfigBounds, StringsAndCommentsDoNotCount) {
  // Holds 100 dots and 200 opening brackets, so counting either kind in any of the places below
  // would pass 64.
  std::string many = repeat("a.[{", 100);
  // The escaped quote in "basic" does not end the string; a scan that took it for the end would
  // count the second half as nesting.
  std::string text = "# " + many + "\n" + "[aliases]\n" + "basic = \"" + many + "\\\"" + many + "\"\n" + "literal = '" +
                     many + "'\n" + "multi = \"\"\"\n" + many + "\n" + many + "\"\"\"\n" + "lit_multi = '''\n" + many +
                     "\n'''\n" + "\"quoted.key.with.dots." + many + "\" = \"x\"\n" +
                     "[auth.\"code.example.a.b.c.d.e\".users.\"n.a.m.e\"]\nstorage = \"keyring\"\n";
  Config cfg = config_from_toml(text);
  EXPECT_EQ(cfg.aliases.at("basic"), many + "\"" + many);
  EXPECT_EQ(cfg.aliases.at("literal"), many);
  // TOML drops the newline right after the opening quotes but keeps the one before the closing
  // ones.
  EXPECT_EQ(cfg.aliases.at("lit_multi"), many + "\n");
  EXPECT_EQ(cfg.aliases.size(), 5u);
  // Dots inside a quoted key do not split it, so this is one host.
  EXPECT_EQ(cfg.auth.count("code.example.a.b.c.d.e"), 1u);
}

TEST_F(ConfigFile, DeepFileOnDiskIsAConfigurationError) {
  home_.write(".quarn/config.toml", "[" + repeat("a.", 300000) + "a]\n");
  EXPECT_EQ(load_error([] { return config_load(); }), "配置文件嵌套过深（第 1 行超过 64 层）");
  // Even an update that changes nothing reads the file first, and so fails.
  EXPECT_THROW(update_config([](Config&) {}), quarn::Error);
}

// A FIFO would block the read forever, a device would feed it forever.
TEST_F(ConfigFile, OnlyARegularFileIsRead) {
  std::filesystem::create_directories(home_.path() / ".quarn");
  ASSERT_EQ(::mkfifo(config_path().c_str(), 0600), 0);
  EXPECT_EQ(load_error([] { return config_load(); }), config_path().string() + " 不是普通文件");
  std::filesystem::remove(config_path());
  // The link is followed and its target judged, so a link to a device is refused although a link
  // to a regular file is accepted.
  std::filesystem::create_symlink("/dev/zero", config_path());
  EXPECT_EQ(load_error([] { return config_load(); }), config_path().string() + " 不是普通文件");
  std::filesystem::remove(config_path());
  // One byte past the bound and nothing but a comment, so size is the only thing to object to. The
  // message begins with the path, unlike the one for text passed in directly.
  home_.write(".quarn/config.toml", std::string(kConfigMaxBytes + 1, '#'));
  EXPECT_EQ(load_error([] { return config_load(); }), config_path().string() + " 文件超过 1048576 字节");
}

}  // namespace
