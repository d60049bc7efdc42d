/*
 * Checks how a Context settles its domain, scheme, repository and API client from flags, git, the
 * config file and the credential store, and how a URL reaches the system opener. The ContextTest
 * cases write their settings first and build the Context afterwards, because a Context keeps an
 * answer once it has found it. The browser cases put a recording script first on PATH. The case
 * outside any repository re-runs this binary as a child, selected by a marker variable, so that it
 * has its own working directory and environment.
 */
#include "core/context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "api/client/client.h"
#include "cred_support.h"
#include "git_support.h"
#include "util/error.h"

using namespace quarn::core;
using quarn::test::GitRepoTest;
using quarn::test::ScopedEnv;

namespace {

class ContextTest : public GitRepoTest {
 protected:
  // The store goes back to mode "ok" without entries, so a token or failure mode set by an earlier
  // test cannot leak into this one.
  void SetUp() override {
    GitRepoTest::SetUp();
    quarn::test::fake_store_reset();
  }
  ScopedEnv general_{"QUARN_TOKEN", nullptr};
};

ContextOptions opts(std::optional<std::string> domain = {}, std::optional<std::string> repo = {}) {
  ContextOptions o;
  o.domain = std::move(domain);
  o.repo = std::move(repo);
  return o;
}

// Climbs from the weakest source: the config file, then the remote's host over it, then the flag
// over both.
TEST_F(ContextTest, DomainPrecedence) {
  home_.write(".quarn/config.toml", "domain = \"conf.example\"\n");
  {
    Context ctx(opts());
    EXPECT_EQ(ctx.domain(), "conf.example");  // no remote yet
  }
  git({"remote", "add", "origin", "http://remote.example/g/r.git"});
  Context ctx(opts());
  EXPECT_EQ(ctx.domain(), "remote.example");
  Context flagged(opts("flag.example"));
  EXPECT_EQ(flagged.domain(), "flag.example");
  // The scheme still follows the remote.
  EXPECT_EQ(flagged.client().base_url, "http://api.flag.example");
  // Only the host is replaced: the path g/r still comes from the remote, with its ".git" dropped.
  EXPECT_EQ(flagged.web_url(), "http://flag.example/g/r");
}

TEST_F(ContextTest, DefaultDomainWithoutRemoteOrConfig) {
  Context ctx(opts());
  EXPECT_EQ(ctx.domain(), default_domain());
  EXPECT_EQ(ctx.scheme(), "https");
}

TEST_F(ContextTest, RepoPrecedenceAndWebUrl) {
  git({"remote", "add", "origin", "https://h.example/team/app.git"});
  EXPECT_EQ(Context(opts()).repo(), "team/app");
  // Outranks the path of origin; the last check shows the flag outranking this in turn.
  git({"config", "quarn.defaultRepo", "cfg/repo"});
  Context ctx(opts());
  EXPECT_EQ(ctx.repo(), "cfg/repo");
  EXPECT_EQ(ctx.web_url("-/issues"), "https://h.example/cfg/repo/-/issues");
  EXPECT_EQ(ctx.web_url(), "https://h.example/cfg/repo");
  EXPECT_EQ(Context(opts({}, "flag/repo")).repo(), "flag/repo");
}

// repo() throws here, but client() must still succeed, with an empty repo.
TEST_F(ContextTest, RepoErrorInsideRepositoryWithoutRemote) {
  Context ctx(opts());
  try {
    ctx.repo();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(
        e.message(),
        "无法从当前 Git 仓库解析 QUARN 仓库路径。请检查 `git remote -v`，或使用 `--repo <group>/<repo>` 指定仓库。");
  }
  EXPECT_EQ(ctx.client().repo, "");
  // The client keeps the reason for the requests that need the repository.
  EXPECT_EQ(
      ctx.client().no_repo,
      "无法从当前 Git 仓库解析 QUARN 仓库路径。请检查 `git remote -v`，或使用 `--repo <group>/<repo>` 指定仓库。");
}

// Each context asks for itself: one made outside the repository after one
// made inside answers as outside, whatever the order.
TEST_F(ContextTest, EachContextHasItsOwnGitAnswers) {
  git({"remote", "add", "origin", "https://h.example/team/app.git"});
  Context inside(opts());
  // Asked before the directory changes, so the answer is already held; the last line shows that
  // the failure of the other context did not disturb it.
  EXPECT_EQ(inside.repo(), "team/app");
  quarn::test::TempDir elsewhere;
  std::filesystem::current_path(elsewhere.path());
  Context outside(opts());
  try {
    outside.repo();
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。");
  }
  EXPECT_EQ(inside.repo(), "team/app");
}

TEST_F(ContextTest, CellsAreFilledOnceAndLaterChangesAreNotSeen) {
  git({"remote", "add", "origin", "https://one.example/g/r"});
  Context ctx(opts());
  // These two reads fix the answers. Without them the checks below could see two.example and x.
  EXPECT_EQ(ctx.domain(), "one.example");
  EXPECT_FALSE(ctx.config().domain);
  git({"remote", "set-url", "origin", "https://two.example/g/r"});
  home_.write(".quarn/config.toml", "domain = \"x\"\n");
  EXPECT_EQ(ctx.domain(), "one.example");
  EXPECT_FALSE(ctx.config().domain);
}

TEST_F(ContextTest, BrokenConfigWarnsOnceAndUsesDefaults) {
  home_.write(".quarn/config.toml", "domain = \n");
  Context ctx(opts());
  // Capturing has to start before the first read, since only that one warns.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ctx.config(), Config{});
  ctx.config();
  // With no flag and no remote, the domain falls through to the config as well, and still must not
  // warn again.
  ctx.domain();
  auto err = testing::internal::GetCapturedStderr();
  auto first = err.find("加载配置文件失败，使用默认配置：");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("加载配置文件失败", first + 1), std::string::npos) << err;
  EXPECT_NE(err.find("quarn_core::context"), std::string::npos);
}

// A context around a client made beforehand answers one repository on both
// roads, in a working copy of another repository and outside any.
TEST_F(ContextTest, AGivenClientsRepositoryIsRepoOnBothRoads) {
  // Names a different repository on purpose: a Context that asked git instead of the client would
  // answer other/place.
  git({"remote", "add", "origin", "https://h.example/other/place"});
  auto made = [] { return quarn::api::create_api_client("http://127.0.0.1:1/", "http://127.0.0.1:1/", "t", "g/r"); };
  Context plain(opts(), quarn::util::Streams::process(), made());
  EXPECT_EQ(plain.repo(), "g/r");
  EXPECT_EQ(plain.client().repo, "g/r");
  // The flag beats the client's own g/r and is written into the client too, so requests and repo()
  // cannot disagree.
  Context flagged(opts({}, "f/x"), quarn::util::Streams::process(), made());
  EXPECT_EQ(flagged.repo(), "f/x");
  EXPECT_EQ(flagged.client().repo, "f/x");
  EXPECT_EQ(flagged.client().no_repo, "");
}

TEST_F(ContextTest, ClientCarriesStoredTokenAndIsSharedAcrossThreads) {
  git({"remote", "add", "origin", "https://h.example/g/r"});
  Config cfg;
  set_account(host_auth_entry(cfg, "h.example"), "u", UserAuth{TokenStorage::Keyring, std::nullopt});
  config_save(cfg);
  // The token is put only here, under service "quarnctl:h.example" and account "u", so the client
  // can get it from nowhere else.
  quarn::test::fake_store_reset("ok", {{{"quarnctl:h.example", "u"}, "stored-token"}});
  Context ctx(opts());
  std::vector<const quarn::api::ApiClient*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector sized beforehand, so no lock is needed. The
  // index is copied, as the loop changes it while threads run.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &ctx.client(); });
  for (auto& t : threads) t.join();
  // One address for all eight shows that racing first calls still share a single client.
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->token, "stored-token");
  EXPECT_EQ(seen[0]->base_url, "https://api.h.example");
  EXPECT_EQ(seen[0]->repo, "g/r");
  EXPECT_EQ(seen[0]->no_repo, "");
}

TEST_F(ContextTest, FailingStoreGivesClientWithoutToken) {
  Config cfg;
  // The account is filed under the default domain because this repository has no remote to name
  // another.
  set_account(host_auth_entry(cfg, default_domain()), "u", UserAuth{TokenStorage::Keyring, std::nullopt});
  config_save(cfg);
  quarn::test::fake_store_reset("fail");
  Context ctx(opts());
  EXPECT_EQ(ctx.client().token, "");
}

TEST_F(ContextTest, BadTokenFailsEveryTime) {
  ScopedEnv tok("QUARN_TOKEN", "line\nbreak");
  Context ctx(opts());
  // The second pass shows that a failed build is not kept as a usable client. ADD_FAILURE, unlike
  // FAIL, lets the loop go on.
  for (int i = 0; i < 2; ++i) {
    try {
      ctx.client();
      ADD_FAILURE() << "built a client";
    } catch (const quarn::api::ApiError& e) {
      EXPECT_EQ(e.kind(), quarn::api::ApiError::Kind::Auth);
    }
  }
}

TEST_F(ContextTest, JsonFlagFollowsJq) {
  ContextOptions o;
  o.jq = ".name";
  Context ctx(o);
  EXPECT_TRUE(ctx.json());
  EXPECT_EQ(ctx.jq(), ".name");
  EXPECT_FALSE(Context(ContextOptions{}).json());
}

// A stand-in opener on PATH that records its arguments.
class BrowserTest : public ::testing::Test {
 protected:
  void install(int exit_code) {
    // Writes one argument per line to "args" beside the script, where bin_.read finds it.
    auto script = bin_.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\nexit " +
                                             std::to_string(exit_code) + "\n");
    ::chmod(script.c_str(), 0755);
  }
  quarn::test::TempDir bin_;
  // Must be declared after bin_, whose path it uses. The system folders stay because the script
  // calls dirname.
  ScopedEnv path_{"PATH", (bin_.str() + ":/usr/bin:/bin").c_str()};
};

TEST_F(BrowserTest, PassesUrlAsOnlyArgument) {
  install(0);
  // A shell in between would split at "&" and expand "$(x)"; the exact text must arrive as one
  // line.
  open_in_browser("https://h/g/r?a=1&b=$(x)");
  EXPECT_EQ(bin_.read("args"), "https://h/g/r?a=1&b=$(x)\n");
}

TEST_F(BrowserTest, FailuresCarryTheLaunchersText) {
  install(3);
  try {
    Context(ContextOptions{}).open_in_browser("https://h");
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "无法打开浏览器：exit status: 3");
  }
  // With PATH reduced to this folder and the script removed, no opener can be found. The reason's
  // wording may vary, so only the prefix is compared.
  ScopedEnv nopath("PATH", bin_.str().c_str());
  std::filesystem::remove(bin_.path() / "xdg-open");
  try {
    open_in_browser("https://h");
    FAIL();
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message().rfind("无法打开浏览器：", 0), 0u);
  }
}

// Outside any repository; in a child process since the in-repository answer
// is kept for the whole process.
constexpr const char* kOutsideMarker = "QUARN_TEST_CONTEXT_OUTSIDE";

TEST(ContextOutside, Inner) {
  if (!std::getenv(kOutsideMarker)) GTEST_SKIP() << "runs as a child of ContextOutside.Runner";
  Context ctx(ContextOptions{});
  try {
    ctx.repo();
    ADD_FAILURE() << "no error";
  } catch (const quarn::Error& e) {
    EXPECT_EQ(e.message(), "当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。");
  }
  EXPECT_EQ(ctx.client().repo, "");
  EXPECT_EQ(ctx.client().no_repo,
            "当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。");
  EXPECT_FALSE(ctx.git_remote());
}

TEST(ContextOutside, Runner) {
  if (std::getenv(kOutsideMarker)) GTEST_SKIP();
  quarn::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "work");
  quarn::util::SpawnOptions o;
  o.argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=ContextOutside.Inner"};
  o.cwd = (dir.path() / "work").string();
  // The empty HOME and the switched-off system file keep the machine's git settings out. The
  // ceiling stops git's upward search before a repository that might lie above the temporary
  // folder.
  o.env_set = {{kOutsideMarker, "1"},
               {"HOME", dir.str()},
               {"GIT_CONFIG_NOSYSTEM", "1"},
               {"GIT_CEILING_DIRECTORIES", dir.path().parent_path().string()}};
  o.env_unset = {"GIT_CONFIG_GLOBAL", "GIT_DIR", "QUARN_TOKEN"};
  auto r = quarn::util::run_process(o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A skipped test also exits with 0, so the status alone would not show that Inner ran.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
