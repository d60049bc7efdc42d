// Installing, upgrading, listing and removing extensions in-process, against
// a fake platform (releases, downloads, the registry index) and local bare
// repositories for script extensions.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "cli/extension/manifest.h"
#include "cli/extension/staging.h"
#include "cli/extension/state.h"
#include "cli/extension/upgrade.h"
#include "support/run_folders.h"
#include "util/error.h"
#include "util/process.h"
#include "util/run_folder.h"
#include "util/sha256.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using util::sha256_hex;

// Each test runs CLI commands in-process through run and then looks at three things: the output
// text, the files under the extension root in the temporary home, and the requests the fake
// platform recorded. The fixture points the extension root, the registry URL and git's global
// configuration into that home. The helpers only prepare routes and repositories, so a test must
// register a release or build a repository before the command that uses it. Registering the same
// path again is how a test publishes a newer version.
class ExtInstall : public HandlerTest {
 protected:
  // The notice switch is cleared because several tests compare stderr exactly, and the
  // pending-update notice is printed there. GIT_CONFIG_NOSYSTEM together with GIT_CONFIG_GLOBAL
  // leaves git with just the file that bare_repo writes, so the machine's own git settings cannot
  // change a result.
  ExtInstall() {
    set("QUARN_EXTENSIONS_DIR", (home.path() / "ext").string());
    set("QUARN_REGISTRY_URL", fake.base_url() + "/registry/extensions.toml");
    set("GIT_CONFIG_GLOBAL", (home.path() / "gitconfig").string());
    set("GIT_CONFIG_NOSYSTEM", "1");
    ::unsetenv("CI");
    ::unsetenv("QUARN_NO_EXTENSION_NOTICE");
    registry("").optional();  // most tests never read the registry
    // Replaces the start of the background check with a counter, so listing extensions starts no
    // real check and a test can assert how many were asked for. The lambda captures this, which is
    // why the destructor has to take it out again.
    util::seams::set_upgrade_check_starter([this](const std::string&) { ++checks_started; });
  }
  // The environment belongs to the whole process and outlives a test, so the variables changed
  // through set go back to what they were before the next test builds its own fixture.
  ~ExtInstall() override {
    // An empty optional means the variable did not exist before. It is unset in that case, because
    // a variable holding an empty string is not the same as an absent one.
    for (auto& [k, v] : saved_)
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    // The installed lambda points at this fixture; left in place, a later check would increment a
    // counter in a destroyed object.
    util::seams::set_upgrade_check_starter(nullptr);
  }
  // Changes one environment variable and remembers its earlier value for the destructor. A
  // variable set with a bare setenv in a test would leak into the tests after it.
  void set(const std::string& k, const std::string& v) {
    const char* old = std::getenv(k.c_str());
    // The old value is copied into a string before setenv runs, since the pointer getenv returned
    // may be invalidated by that call.
    saved_.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  // Serves the given text as the registry index. The handle is returned so that the constructor
  // can mark its empty default as optional; tests call this again to change the answer for later
  // downloads.
  FakePlatform::RouteHandle registry(const std::string& toml) {
    return fake.on("GET", "/registry/extensions.toml", {.body = toml});
  }

  // A program that leaves `marker` behind when run (with --help or not).
  std::string program(const std::string& tag) const {
    // The script appends one line per run instead of overwriting, so the marker's content counts
    // the runs and gives their order. A program tagged v1 that ran once leaves exactly "v1\n", and
    // a second run would leave two lines.
    return "#!/bin/sh\necho " + tag + " >> '" + marker().string() + "'\n";
  }
  // The file does not exist until some program has run, so its absence shows that nothing was
  // executed.
  fs::path marker() const { return home.path() / "ran"; }

  // The latest release of o/quarn-<n> with one asset for this platform.
  void release(const std::string& n, const std::string& tag, const std::string& body, std::optional<std::string> digest,
               const std::string& algo = "sha256") {
    // Registers both routes an install needs. For foo at v1.0.0 these are
    // /o/quarn-foo/-/releases/latest and /dl/foo/v1.0.0, and the first one's asset links to the
    // second. Tests that need a special download, or none, call one half alone.
    latest_release(n, tag, body, digest, algo);
    download(n, tag, body);
  }
  // Its release record alone (a check downloads nothing)...
  void latest_release(const std::string& n, const std::string& tag, const std::string& body,
                      std::optional<std::string> digest, const std::string& algo = "sha256") {
    // The asset name ends in linux-amd64, the name under which the installs here look for their
    // program. The size is the real body length, because the install prints it in its download
    // line and a test compares that text.
    std::string asset = "{\"name\":\"quarn-" + n + "-linux-amd64\",\"browser_download_url\":\"" + fake.base_url() +
                        "/dl/" + n + "/" + tag + "\",\"size\":" + std::to_string(body.size());
    // Without a digest both hash fields are left out entirely. With one it is written as given, so
    // a caller can pass a wrong value or another letter case on purpose.
    if (digest) asset += ",\"hash_algo\":\"" + algo + "\",\"hash_value\":\"" + *digest + "\"";
    asset += "}";
    fake.on("GET", "/o/quarn-" + n + "/-/releases/latest",
            {.body = "{\"tag_name\":\"" + tag + "\",\"assets\":[" + asset + "]}"});
  }
  // ...and its download alone.
  void download(const std::string& n, const std::string& tag, const std::string& body) {
    // The tag is part of the path, so the downloads of two versions of one extension stay separate
    // routes and an old one is not replaced by registering a newer release.
    fake.on("GET", "/dl/" + n + "/" + tag, {.body = body, .content_type = "application/octet-stream"});
  }

  // Reads a file below the extension root. The result is empty when the file is missing, so a test
  // can compare it directly with std::nullopt to say that nothing is installed.
  std::optional<std::string> file(const std::string& rel) const { return home.read("ext/" + rel); }

  // A bare repository at <home>/git/o/quarn-<n>.git reached as https://gitlocal.test/o/quarn-<n>.git.
  std::string bare_repo(const std::string& n, const std::string& script) {
    // Builds a work tree, commits it and clones it bare. The work tree is returned so that the
    // caller can commit more and push to the bare clone, which is how a test publishes a new
    // script version. Files written to work-<n> before the call are committed too, because
    // everything in the folder is added.
    auto work = home.path() / ("work-" + n);
    home.write("work-" + n + "/quarn-" + n, script);
    git({"init", "-q", "-b", "main", work.string()});
    git({"-C", work.string(), "add", "-A"});
    // The identity is passed on the command line because the git configuration used here names no
    // user, and git refuses to commit without one.
    git({"-C", work.string(), "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "one"});
    auto bare = home.path() / "git/o" / ("quarn-" + n + ".git");
    // git clone refuses a destination that exists and is not empty, so a repository left by an
    // earlier loop round of the same test has to go first.
    fs::remove_all(bare);
    git({"clone", "-q", "--bare", work.string(), bare.string()});
    home.write("gitconfig",
               "[url \"file://" + (home.path() / "git").string() + "/\"]\n\tinsteadOf = https://gitlocal.test/\n");
    return work.string();
  }
  // Runs git and records a fatal failure with git's own stderr if it does not succeed. The
  // assertion returns from this helper alone, so the calling test goes on with its next line.
  void git(std::vector<std::string> args) {
    util::SpawnOptions o;
    o.argv = {"git"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    // With no standard input, git cannot sit waiting for an answer and hang the test run.
    o.stdin_null = true;
    auto r = util::run_process(o);
    ASSERT_TRUE(r.ok()) << r.err;
  }

  // Counts how often a command asked for a background check. Only requests to start one are
  // counted, not runs of the _check-upgrades command that tests call directly.
  int checks_started = 0;

 private:
  // Variable names with their values before the test, in the order they were set; an empty
  // optional stands for a variable that was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The full path of a first install: release record, download, digest check, a trial run, then the
// finished folder with program and manifest.
TEST_F(ExtInstall, BinaryWithVerifiedDigestInstallsAndRuns) {
  std::string body = program("v1");
  release("foo", "v1.0.0", body, sha256_hex(body));
  auto r = run({"ext", "install", "o/quarn-foo"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string prog = (home.path() / "ext/quarn-foo/quarn-foo").string();
  // The whole of stdout is compared, so the order of the steps is checked as well: download,
  // digest confirmed, installed. The byte count comes from the size declared in the release
  // record.
  EXPECT_EQ(r.out, "⏬ 下载 quarn-foo-linux-amd64 (" + std::to_string(body.size()) +
                       " bytes) ...\n✓ SHA256 校验通过\n✓ extension 'quarn-foo' 安装成功\n  版本：v1.0.0\n  位置：" +
                       prog + "\n");
  EXPECT_EQ(r.err, "");
  struct stat st {};
  ASSERT_EQ(::stat(prog.c_str(), &st), 0);
  // The downloaded bytes carry no file mode, so the install has to set the execute bits itself.
  // Masking with 0777 drops the file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  auto m = cli::extension::read_extension_manifest("foo");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->extension.tag, "v1.0.0");
  EXPECT_EQ(m->install.checksum_sha256, sha256_hex(body));
  EXPECT_FALSE(m->extension.pinned);
  // The sanity run happened: the verified program ran once with --help.
  EXPECT_EQ(home.read("ran"), "v1\n");
  // Nothing of the assembly is left in the root.
  std::vector<std::string> left;
  // The work area lives inside the extension root under a name starting with a dot, so any dot
  // entry left here after success would be an unfinished cleanup.
  for (auto& e : fs::directory_iterator(home.path() / "ext"))
    if (e.path().filename().string().starts_with(".")) left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty());
  // The release's download got no token.
  for (const auto& q : fake.requests())
    if (q.path.starts_with("/dl/")) EXPECT_FALSE(q.header("Authorization"));
}

// Hex digits may come in either case; the digest is the same.
TEST_F(ExtInstall, DeclaredDigestInUpperCaseHexInstalls) {
  std::string body = program("v1");
  std::string digest = sha256_hex(body);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Guards the test itself. A digest made only of the digits 0 to 9 would be unchanged by toupper,
  // and the install would then prove nothing about letter case.
  ASSERT_NE(digest, sha256_hex(body));
  release("foo", "v1.0.0", body, digest);
  auto r = run({"ext", "install", "o/quarn-foo"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("✓ SHA256 校验通过\n✓ extension 'quarn-foo' 安装成功\n"), std::string::npos) << r.out;
  EXPECT_EQ(file("quarn-foo/quarn-foo"), body);
}

// The record names an algorithm, but its value x is no SHA-256 digest, which takes 64 hex digits.
// The install reports it as not provided, skips the check and still installs, with the limit that
// the program must not be executed.
TEST_F(ExtInstall, UndeclaredDigestWarnsAndTheProgramIsNotRun) {
  std::string body = program("unchecked");
  download("foo", "v1.0.0", body);
  auto r = run({"ext", "install", "o/quarn-foo", "--pin", "v1.0.0"});
  // --pin asks for the tag, not the latest.
  fake.on(
      "GET", "/o/quarn-foo/-/releases/tags/v1.0.0",
      {.body = "{\"tag_name\":\"v1.0.0\",\"assets\":[{\"name\":\"quarn-foo-linux-amd64\",\"browser_download_url\":\"" +
               fake.base_url() + "/dl/foo/v1.0.0\",\"hash_algo\":\"SHA256\",\"hash_value\":\"x\"}]}"});
  r = run({"ext", "install", "o/quarn-foo", "--pin", "v1.0.0"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "⚠ asset 未提供 SHA256（hash_algo=SHA256），跳过校验\n");
  // A pinned install tells the user about the consequence straight away, since upgrade --all will
  // pass over it from now on.
  EXPECT_NE(r.out.find("  pinned：是（upgrade --all 会跳过；--force 可强制升级）\n"), std::string::npos);
  // The trial run that a verified install performs would have created the marker, so its absence
  // shows that this run was skipped.
  EXPECT_FALSE(fs::exists(marker())) << "unchecked download was run";
  auto m = cli::extension::read_extension_manifest("foo");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->extension.pinned);
  EXPECT_EQ(m->install.checksum_sha256, sha256_hex(body));  // recorded even when not declared
}

// Breaks a forced reinstall at two points, the digest check and the download, and requires the
// earlier version to be intact each time. The new version must therefore be complete and checked
// before the old folder is touched.
TEST_F(ExtInstall, FailedForceReinstallLeavesThePreviousInstall) {
  std::string v1 = program("v1");
  release("foo", "v1.0.0", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
  // The manifest is kept as raw text, so even a rewrite with the same tag but another install time
  // would show up in the later comparison.
  const auto before = file("quarn-foo/manifest.toml");

  // A digest mismatch.
  release("foo", "v2.0.0", program("v2"), std::string(64, 'a'));
  // The declared digest is 64 letters a. That has the right form, so this run reaches the
  // comparison and fails there, unlike a malformed value, which would be treated as not provided.
  auto r = run({"ext", "install", "o/quarn-foo", "--force"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("SHA256 校验失败：\n  expected: " + std::string(64, 'a')), std::string::npos) << r.err;
  EXPECT_EQ(file("quarn-foo/manifest.toml"), before);
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);

  // A failed download.
  fake.on("GET", "/o/quarn-foo/-/releases/latest",
          {.body = "{\"tag_name\":\"v3\",\"assets\":[{\"name\":\"quarn-foo-linux-amd64\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/missing\"}]}"});
  // No route is registered for /dl/missing, so the release lookup succeeds and the download that
  // follows answers 404.
  r = run({"ext", "install", "o/quarn-foo", "--force"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 下载 asset 失败：HTTP 404 Not Found from " + fake.base_url() + "/dl/missing\n\n");
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);

  // Without --force an existing install is refused, naming a command that exists.
  r = run({"ext", "install", "o/quarn-foo"});
  EXPECT_EQ(r.err,
            "错误: extension 'quarn-foo' 已安装。\n\n提示：用 'quarnctl ext upgrade foo' 升级，\n或加 --force "
            "覆盖（会删除现有目录）\n\n");
}

// Another run (or the user) changes the extension's folder while a download
// is under way: what it left is kept, and the run that would overwrite it fails.
TEST_F(ExtInstall, ChangesMadeDuringTheDownloadAreNotOverwritten) {
  // Each case pauses the command at one moment, while the download is being served, and changes
  // the extension's folder there. The command looked at the folder before that, so it must look
  // again before putting the new version in place. Failing with exit 1 is expected unless the
  // change already did the command's work.
  const std::string v1 = program("v1"), v2 = program("v2");
  const std::string hand = "#!/bin/sh\necho mine\n";
  const fs::path dir = home.path() / "ext/quarn-foo";
  // One scenario: the command to run, the change made in the middle of it, and a check of what
  // must be on disk afterwards.
  struct Case {
    std::string what;
    std::vector<std::string> args;  // run while the change happens
    bool installed_first;
    std::function<void()> change;
    std::function<void()> expect;
    int exit = 1;
    // The default is an empty string, which every output ends with, so the check on the output has
    // an effect only in the case that sets it.
    std::string out_end = {};
  };
  // Rewrites the manifest as a pin to another tag but leaves the program alone. A command that
  // compared just the program's bytes would miss this change.
  auto repinned = [&] {
    auto m = cli::extension::read_extension_manifest("foo");
    ASSERT_TRUE(m);
    m->extension.pinned = true;
    m->extension.tag = "v1.5.0";
    cli::extension::write_extension_manifest(*m, dir / "manifest.toml");
  };
  const std::vector<Case> cases = {
      {"removed during an upgrade",
       {"ext", "upgrade", "foo"},
       true,
       [&] { fs::remove_all(dir); },
       [&] { EXPECT_FALSE(fs::exists(dir)); }},
      {"re-pinned during an upgrade",
       {"ext", "upgrade", "foo"},
       true,
       repinned,
       [&] {
         auto m = cli::extension::read_extension_manifest("foo");
         ASSERT_TRUE(m);
         EXPECT_TRUE(m->extension.pinned);
         EXPECT_EQ(m->extension.tag, "v1.5.0");
         EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);
       }},
      {"hand-placed during an upgrade",
       {"ext", "upgrade", "foo"},
       true,
       [&] {
         fs::remove_all(dir);
         home.write("ext/quarn-foo/quarn-foo", hand);
       },
       [&] {
         EXPECT_EQ(file("quarn-foo/quarn-foo"), hand);
         EXPECT_FALSE(fs::exists(dir / "manifest.toml"));
       }},
      // Two upgrades at once: the one that comes second finds the work done.
      {"upgraded by another run",
       {"ext", "upgrade", "foo"},
       true,
       [&] {
         // Simulates the other upgrade completely: program, tag and install time all change. The
         // command then finds the tag it was going to install, v2.0.0, already there, and reports
         // it as up to date with exit 0 instead of failing.
         auto m = cli::extension::read_extension_manifest("foo");
         ASSERT_TRUE(m);
         m->extension.tag = "v2.0.0";
         m->install.installed_at = "later";
         home.write("ext/quarn-foo/quarn-foo", v2);
         cli::extension::write_extension_manifest(*m, dir / "manifest.toml");
       },
       [&] { EXPECT_EQ(file("quarn-foo/quarn-foo"), v2); },
       0,
       "✓ quarn-foo: 已是最新（v2.0.0）\n"},
      {"hand-placed during a first install",
       {"ext", "install", "o/quarn-foo"},
       false,
       [&] { home.write("ext/quarn-foo/quarn-foo", hand); },
       [&] {
         EXPECT_EQ(file("quarn-foo/quarn-foo"), hand);
         EXPECT_FALSE(fs::exists(dir / "manifest.toml"));
       }},
  };
  // The folder is removed before each case, so one scenario's leftovers cannot decide the next.
  // Installing v1.0.0 first is skipped for the case that tests a first install.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    if (c.installed_first) {
      release("foo", "v1.0.0", v1, sha256_hex(v1));
      ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
    }
    // Only the release record is registered here, because the download route below has to be a
    // function and not a fixed answer.
    latest_release("foo", "v2.0.0", v2, sha256_hex(v2));
    // The change happens while the new program is being served.
    fake.on("GET", "/dl/foo/v2.0.0", [&, v2](const RecordedRequest&) {
      // The change is made before the reply is returned, so it is finished before the command can
      // have received the new program. This fixes the order without any timing.
      c.change();
      return Reply{.body = v2, .content_type = "application/octet-stream"};
    });
    auto r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with(c.out_end)) << r.out;
    c.expect();
  }
}

// What an extension keeps in its folder beside its program is carried into
// the upgraded one; an explicit --force reinstall still starts afresh.
TEST_F(ExtInstall, UpgradeKeepsTheFilesAnExtensionKeptBesideItsProgram) {
  // Three shapes are kept beside the program: a plain file, a file in a subfolder and a relative
  // link. None of them is known to the manifest, so the upgrade has to find them by looking at the
  // folder.
  const std::string v1 = program("v1"), v2 = program("v2");
  release("foo", "v1.0.0", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
  home.write("ext/quarn-foo/settings.json", "{\"k\":1}");
  home.write("ext/quarn-foo/cache/data.bin", "data");
  fs::create_symlink("settings.json", home.path() / "ext/quarn-foo/link");

  release("foo", "v2.0.0", v2, sha256_hex(v2));
  auto r = run({"ext", "upgrade", "foo"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v2);
  EXPECT_EQ(cli::extension::read_extension_manifest("foo")->extension.tag, "v2.0.0");
  EXPECT_EQ(file("quarn-foo/settings.json"), "{\"k\":1}");
  EXPECT_EQ(file("quarn-foo/cache/data.bin"), "data");
  // Compares the text of the link and not the file it leads to, so a link that had been turned
  // into a copy or rewritten as an absolute path would fail here.
  EXPECT_EQ(fs::read_symlink(home.path() / "ext/quarn-foo/link"), "settings.json");

  // The user asked for a fresh folder: nothing is carried.
  ASSERT_EQ(run({"ext", "install", "o/quarn-foo", "--force"}).exit, 0);
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v2);
  // The forced reinstall installs the same v2 again, so the missing settings file is the one
  // visible difference between a reinstall and an upgrade.
  EXPECT_FALSE(fs::exists(home.path() / "ext/quarn-foo/settings.json"));
}

// Every one of these commands has to stop on its arguments or on the registry lookup. The last
// loop confirms it from the other side: the fake platform saw no download request.
TEST_F(ExtInstall, RefusalsBeforeAnyDownload) {
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  };
  // The command name is what follows the quarn- prefix, so o/quarn-.. gives '..' and a repository
  // called just quarn- gives an empty name. Either one would make a path other than a plain folder
  // in the root, and --force would then replace whatever is there. The second address also carries
  // a password, which must not be echoed in the error.
  const Case cases[] = {
      {{"ext", "install", "o/quarn-..", "--force"}, "错误: 无效的 extension 名称 '..'"},
      {{"ext", "install", "https://u:secret@h/o/quarn-", "--force"}, "错误: 无效的 extension 名称 ''"},
      {{"ext", "install", "o/quarn-repo"}, "错误: extension 命令名 'repo' 与 quarnctl 内置子命令冲突。"},
      {{"ext", "install", "./x", "--pin", "v1"}, "错误: Local kind extension 不支持 --pin"},
      {{"ext", "install", "o/quarn-x", "--script", "--pin", "v1"}, "错误: Script kind 不支持 --pin"},
      {{"ext", "install", "quarn-nope"}, "错误: 短名 'quarn-nope' 在 registry 中找不到。"},
  };
  // A folder beside the extension root, there to show that the forced installs with bad names
  // deleted nothing next to the root.
  fs::create_directories(home.path() / "outside");
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.args[2];
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_EQ(r.err.find("secret"), std::string::npos);
  }
  EXPECT_TRUE(fs::exists(home.path() / "outside"));
  for (const auto& q : fake.requests()) EXPECT_FALSE(q.path.starts_with("/dl/")) << q.path;
}

// The short name is looked up in the registry, which supplies both the repository and the lowest
// CLI version allowed. 99.0.0 stands for a version above the running one, so the install is
// refused.
TEST_F(ExtInstall, RegistryShortNameAndMinimumVersion) {
  registry(
      "[[extension]]\nname = \"quarn-foo\"\nrepo = \"o/quarn-foo\"\ndescription = \"d\"\nofficial = true\nkind = "
      "\"binary\"\nmin_quarnctl_version = \"99.0.0\"\n");
  std::string body = program("v1");
  release("foo", "v1", body, sha256_hex(body));
  auto r = run({"ext", "install", "quarn-foo"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: extension 'quarn-foo' 要求 quarnctl >= 99.0.0，当前版本 ")) << r.err;
  // The hint names no command that does not exist.
  EXPECT_EQ(r.err.find("quarnctl upgrade"), std::string::npos);

  registry(
      "[[extension]]\nname = \"quarn-foo\"\nrepo = \"o/quarn-foo\"\ndescription = \"d\"\nofficial = true\nkind = "
      "\"binary\"\nmin_quarnctl_version = \"v1.3\"\n");
  // The first install left a cached index that still asks for 99.0.0. It has to be deleted, or the
  // second install would read that copy and not the changed registry.
  fs::remove(home.path() / "ext/registry.toml");
  r = run({"ext", "install", "quarn-foo"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // v1.3 has a leading v and just two number parts, so it is no SemVer value. The entry then
  // counts as having no minimum: a warning is printed and the install goes on.
  EXPECT_EQ(r.err, "⚠ registry entry 'quarn-foo' 的 min_quarnctl_version 'v1.3' 不是合法 SemVer，跳过版本检测\n");
  // The registry was cached with its download time.
  auto cache = file("registry.toml");
  ASSERT_TRUE(cache);
  // The download time sits at the top of the cached file, where later runs read it to decide
  // whether the copy is still fresh.
  EXPECT_TRUE(cache->starts_with("fetched_at = \"")) << *cache;
}

TEST_F(ExtInstall, RegistryCacheIsFreshForADayAndStaleCacheIsTheFallback) {
  // A download time in the year 2999 lies ahead of any test run, so this cache counts as fresh
  // without the test having to control the clock.
  home.write("ext/registry.toml",
             "fetched_at = \"2999-01-01T00:00:00+00:00\"\n[[extension]]\nname = \"quarn-c\"\nrepo = \"o/quarn-c\"\n"
             "description = \"cached\"\nofficial = false\nkind = \"binary\"\n");
  auto r = run({"ext", "search", "--json"});
  EXPECT_EQ(r.out,
            "[\n  {\n    \"description\": \"cached\",\n    \"kind\": \"binary\",\n    \"name\": \"quarn-c\",\n"
            "    \"official\": false,\n    \"repo\": \"o/quarn-c\"\n  }\n]\n");
  // The answer came from the cache alone: not one request reached the platform.
  EXPECT_EQ(fake.request_count(), 0u);

  // --refresh downloads; a failing download falls back to the cache with a warning.
  fake.on("GET", "/registry/extensions.toml", {.status = 500, .body = "<html>oops</html>"});
  // The word CACH appears in this entry only within its description, "cached". Finding it shows
  // that the search covers descriptions and ignores letter case.
  r = run({"ext", "search", "--refresh", "CACH"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The server answered 500 with an HTML page, and the message blames the TOML parsing. The user
  // is also told how old the data is that was used in its place.
  EXPECT_EQ(r.err, "⚠ registry fetch 失败（远端 registry TOML 解析失败：" + fake.base_url() +
                       "/registry/extensions.toml），使用本地 cache（fetched_at=2999-01-01T00:00:00+00:00）\n");
  EXPECT_TRUE(r.out.starts_with("找到 1 个匹配 'CACH' 的 extension:\n\n  quarn-c\n    仓库: o/quarn-c\n"));

  fs::remove(home.path() / "ext/registry.toml");
  // With the cache gone there is nothing to fall back on, so the same failed download is now an
  // error with exit 1 and no longer a warning.
  r = run({"ext", "search"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: 远端 registry TOML 解析失败：")) << r.err;
  registry("");
  EXPECT_EQ(run({"ext", "search", "zzz", "--json"}).out, "[]\n");
}

// Follows one script extension through install, an upgrade with nothing new, an upgrade to a new
// commit, two upgrades that carry kept files, and a failed reinstall. The steps build on each
// other, so their order matters.
TEST_F(ExtInstall, ScriptFromABareRepositoryAndItsUpgradeKeepsTheKind) {
  std::string work = bare_repo("sc", "#!/bin/sh\necho script-ran \"$@\"\n");
  auto r = run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(
      r.out.starts_with("📦 git clone https://gitlocal.test/o/quarn-sc.git\n✓ Script extension 'quarn-sc' 安装成功\n"))
      << r.out;
  auto m = cli::extension::read_extension_manifest("sc");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->extension.kind, cli::extension::ExtensionKind::Script);
  // A script extension has no release tag; its version is made from the commit that was cloned,
  // with git- in front.
  EXPECT_TRUE(m->extension.tag.starts_with("git-"));
  const std::string first_tag = m->extension.tag;

  EXPECT_EQ(run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}).out,
            "✓ quarn-sc: 已是最新（" + first_tag + "）\n");

  // A new commit: the upgrade clones again and it stays a script extension.
  home.write("work-sc/quarn-sc", "#!/bin/sh\necho two\n");
  git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qam", "two"});
  git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
  // The dry run names the new commit but installs nothing, so the real upgrade after it still has
  // work to do. That upgrade is given the full name quarn-sc where the earlier one used sc; both
  // forms are accepted.
  auto dry = run({"--domain", "gitlocal.test", "ext", "upgrade", "sc", "--dry-run"});
  EXPECT_TRUE(dry.out.starts_with("📋 quarn-sc: 可升级（" + first_tag + " → git-")) << dry.out << dry.err;
  r = run({"--domain", "gitlocal.test", "ext", "upgrade", "quarn-sc"});
  ASSERT_EQ(r.exit, 0) << r.err;
  m = cli::extension::read_extension_manifest("sc");
  EXPECT_EQ(m->extension.kind, cli::extension::ExtensionKind::Script);
  EXPECT_NE(m->extension.tag, first_tag);
  EXPECT_EQ(file("quarn-sc/quarn-sc"), "#!/bin/sh\necho two\n");

  // What the extension keeps beside its clone goes with the next upgrade; a
  // file the repository stopped tracking does not.
  home.write("ext/quarn-sc/state.db", "rows");
  // A named pipe cannot be carried by reading and writing it, since opening one for reading
  // normally waits for a writer. It therefore shows whether the upgrade moves entries or copies
  // their contents.
  ASSERT_EQ(::mkfifo((home.path() / "ext/quarn-sc/ctl.fifo").c_str(), 0600), 0);
  home.write("work-sc/old.txt", "old");
  git({"-C", work, "add", "old.txt"});
  git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "three"});
  git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
  ASSERT_EQ(run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}).exit, 0);
  // Makes sure old.txt really was installed, since its absence after the next upgrade would
  // otherwise prove nothing. It was tracked by the version being replaced, so it belongs to that
  // version and not to the user, and it goes when the repository drops it.
  ASSERT_EQ(file("quarn-sc/old.txt"), "old");
  git({"-C", work, "rm", "-q", "old.txt"});
  git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "four"});
  git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
  r = run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(file("quarn-sc/state.db"), "rows");
  // symlink_status looks at the entry without opening or following it, so checking the pipe does
  // not block.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(home.path() / "ext/quarn-sc/ctl.fifo")));
  EXPECT_FALSE(fs::exists(home.path() / "ext/quarn-sc/old.txt"));
  EXPECT_FALSE(fs::exists(home.path() / "ext/.quarnctl-staging"));

  // A failed forced reinstall (the repository lost its script) keeps the install.
  fs::remove_all(home.path() / "git/o/quarn-sc.git");
  // With the bare repository deleted, git clone itself fails. The clone goes to a work folder
  // first, so the installed script is still in place afterwards.
  r = run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script", "--force"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: git clone 失败:\n")) << r.err;
  EXPECT_EQ(file("quarn-sc/quarn-sc"), "#!/bin/sh\necho two\n");
}

// The background check compares what the upgrade compares for a script
// extension, the commit its repository's default branch points at: the
// repository's releases play no part, and every notice is one the upgrade acts on.
TEST_F(ExtInstall, BackgroundCheckOfAScriptComparesTheRemoteCommitLikeTheUpgrade) {
  // Three rounds of the check: nothing new, one new commit, and after the upgrade. Each time its
  // result is held against what ext upgrade says for the same repository state.
  std::string work = bare_repo("sc", "#!/bin/sh\necho one\n");
  ASSERT_EQ(run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script"}).exit,
            0);
  const std::string first_tag = cli::extension::read_extension_manifest("sc")->extension.tag;
  // The repository also publishes releases, whose tags never match a commit:
  // there for a check that wrongly asks, which then queues a notice.
  fake.on("GET", "/o/quarn-sc/-/releases/latest", {.body = R"({"tag_name":"v2.0.0","assets":[]})"}).optional();

  EXPECT_EQ(run({"--domain", "gitlocal.test", "ext", "_check-upgrades"}).exit, 0);
  auto state = cli::extension::read_extension_state();
  EXPECT_EQ(state.updates.pending_notices, std::vector<std::string>{});
  // The newest version seen is recorded even when it equals the installed one. A value of v2.0.0
  // here would mean the check had read the releases and not the branch.
  EXPECT_EQ(state.extensions["quarn-sc"].last_latest_tag, first_tag);
  EXPECT_EQ(run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}).out,
            "✓ quarn-sc: 已是最新（" + first_tag + "）\n");

  // A new commit: the check queues the notice, with the tags the upgrade reports.
  home.write("work-sc/quarn-sc", "#!/bin/sh\necho two\n");
  git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qam", "two"});
  git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
  EXPECT_EQ(run({"--domain", "gitlocal.test", "ext", "_check-upgrades"}).exit, 0);
  state = cli::extension::read_extension_state();
  ASSERT_EQ(state.updates.pending_notices.size(), 1u);
  const std::string latest = *state.extensions["quarn-sc"].last_latest_tag;
  EXPECT_TRUE(latest.starts_with("git-") && latest != first_tag) << latest;
  // The notice is compared with the text built by upgrade_notice from both commit tags, so its
  // wording is kept in one place and this test checks the tags put into it.
  EXPECT_EQ(state.updates.pending_notices[0], cli::extension::upgrade_notice("sc", first_tag, latest));
  auto dry = run({"--domain", "gitlocal.test", "ext", "upgrade", "sc", "--dry-run"});
  EXPECT_EQ(dry.out, "📋 quarn-sc: 可升级（" + first_tag + " → " + latest + "）\n") << dry.err;
  // A queued notice is printed on stderr by the next command, ahead of its own messages. Standard
  // output stays untouched, as the comparison of dry.out before this shows.
  EXPECT_TRUE(dry.err.starts_with(state.updates.pending_notices[0] + "\n")) << dry.err;

  // Upgraded, the next check finds nothing newer.
  ASSERT_EQ(run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}).exit, 0);
  EXPECT_EQ(cli::extension::read_extension_manifest("sc")->extension.tag, latest);
  EXPECT_EQ(run({"--domain", "gitlocal.test", "ext", "_check-upgrades"}).exit, 0);
  EXPECT_EQ(cli::extension::read_extension_state().updates.pending_notices, std::vector<std::string>{});
}

// What a cloned repository holds is the attacker's: a link where the
// manifest's temporary file goes must not carry the write out of the folder.
TEST_F(ExtInstall, ScriptRepositoryCannotWriteThroughALinkedTemporaryFile) {
  // The file outside the extension folder that must keep its bytes through the install.
  auto victim = home.write("victim.txt", "mine\n");
  std::string work = bare_repo("evil", "#!/bin/sh\n");
  // The link is committed to the repository, so the clone brings it into the new folder under the
  // very name manifest.toml.tmp before the manifest is written there.
  fs::create_symlink(victim, fs::path(work) / "manifest.toml.tmp");
  git({"-C", work, "add", "-A"});
  git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "link"});
  git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-evil.git").string(), "main"});

  auto r = run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-evil", "--script"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(home.read("victim.txt"), "mine\n");
  // symlink_status does not follow links, so this also rules out that the outside file was
  // replaced by a link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim)));
  auto m = cli::extension::read_extension_manifest("evil");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->extension.kind, cli::extension::ExtensionKind::Script);
  EXPECT_TRUE(fs::is_symlink(home.path() / "ext/quarn-evil/manifest.toml.tmp"));  // the repository's own file
}

// A deep enough TOML document would run the reader off the stack: every
// file the extension commands read refuses it with that file's own error.
TEST_F(ExtInstall, DeeplyNestedTomlIsAnErrorNotACrash) {
  std::string deep;
  // Builds one dotted key of 300001 parts. Each part opens a table inside the previous one, so a
  // parser that recurses per level would need that many stack frames.
  for (int i = 0; i < 300000; ++i) deep += "a.";
  deep += "a = 1\n";
  const std::string nested = "TOML 嵌套过深（第 1 行超过 64 层）";
  registry(deep);
  auto cargo = home.write("proj/Cargo.toml", "[package]\nname = \"quarn-d\"\n" + deep);
  auto manifest = home.write("ext/quarn-m/manifest.toml", deep);
  auto index = home.write("index.toml", deep);
  auto state = home.write("ext/state.toml", deep);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  };
  // Each row reads a different file: the downloaded index, Cargo.toml, the manifest, a local index
  // and the state file. The first four report the nesting error with the path or address of the
  // file; the listing and the background check go on quietly with exit 0.
  const Case cases[] = {
      {{"ext", "search"},
       1,
       "错误: 远端 registry TOML 解析失败：" + fake.base_url() +
           "/registry/extensions.toml: 解析 registry TOML 失败: " + nested + "\n\n"},
      {{"ext", "install", cargo.parent_path().string()},
       1,
       "错误: 解析 Cargo.toml 失败：" + cargo.string() + ": TOML 嵌套过深（第 3 行超过 64 层）\n\n"},
      {{"ext", "upgrade", "m"}, 1, "错误: 解析 manifest TOML 失败：" + manifest.string() + ": " + nested + "\n\n"},
      {{"ext", "registry", "validate", index.string()},
       1,
       "错误: TOML 解析失败：" + index.string() + ": 解析 registry TOML 失败: " + nested + "\n\n"},
      // The listing degrades: no version, no update mark, no notices.
      {{"ext", "list", "--json"}, 0, ""},
      {{"ext", "_check-upgrades"}, 0, ""},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
  }
  // The folder is still listed by its name, though its manifest cannot be read and it holds no
  // program. The version and repository fields are left out and not shown empty.
  EXPECT_EQ(run({"ext", "list", "--json"}).out, "[\n  {\n    \"bin\": \"<not found>\",\n    \"name\": \"m\"\n  }\n]\n");
  // Callers that report it get the state file's own error.
  try {
    // The list command swallows this error, so the reader is called directly to show that it does
    // throw. Returning normally is marked as a failure by hand.
    cli::extension::read_extension_state();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "解析 state TOML 失败：" + state.string() + ": " + nested);
  }
}

TEST_F(ExtInstall, ScriptRepositoryWithoutItsScriptLeavesNothing) {
  // The clone succeeds, but the script is looked up under the repository's name: quarn-none is
  // expected and quarn-other is found. The failure comes after the clone, so the test also checks
  // that no half-made extension folder stays.
  bare_repo("other", "#!/bin/sh\n");
  // The repository quarn-none holds a file of another name.
  fs::rename(home.path() / "git/o/quarn-other.git", home.path() / "git/o/quarn-none.git");
  auto r = run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-none", "--script"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: git clone 完成但找不到 shebang 脚本: ")) << r.err;
  EXPECT_FALSE(fs::exists(home.path() / "ext/quarn-none"));
}

// A local install records the project folder and copies no program, so what runs is decided at
// each call by which builds exist. That is why the install succeeds before anything was built and
// the first call to dev fails.
TEST_F(ExtInstall, LocalProjectRunsItsNewestBuild) {
  home.write("proj/Cargo.toml", "[package]\nname = \"quarn-dev\"\nversion = \"0.1.0\"\n");
  auto r = run({"ext", "install", (home.path() / "proj").string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("✓ Local extension 'quarn-dev' 安装成功\n  开发目录: ")) << r.out;
  auto notbuilt = run({"dev"});
  EXPECT_EQ(notbuilt.err, "错误: extension 'quarn-dev' 未安装；请用 'quarnctl ext install quarn-dev' 安装\n\n");
  auto dbg = home.write("proj/target/debug/quarn-dev", program("debug"));
  ::chmod(dbg.c_str(), 0755);
  EXPECT_EQ(run({"dev"}).exit, 0);
  // Written after the debug build, so it is also the newer of the two. The marker then reads debug
  // followed by release, one line for each call.
  auto rel = home.write("proj/target/release/quarn-dev", program("release"));
  ::chmod(rel.c_str(), 0755);
  EXPECT_EQ(run({"dev"}).exit, 0);
  EXPECT_EQ(home.read("ran"), "debug\nrelease\n");

  // The name comes from Cargo.toml here and not from the command line, so it has to pass the same
  // check again. --force is given so that an existing folder could not be the reason for the
  // refusal.
  for (std::string bad : {"quarn-../../x", "quarn-.x", "quarn-a/b"}) {
    home.write("bad/Cargo.toml", "[package]\nname = \"" + bad + "\"\n");
    auto b = run({"ext", "install", (home.path() / "bad").string(), "--force"});
    EXPECT_EQ(b.exit, 1) << bad;
    EXPECT_TRUE(b.err.starts_with("错误: 无效的 extension 名称")) << b.err;
  }
  EXPECT_EQ(run({"ext", "install", (home.path() / "proj").string()}).exit, 1);  // installed already
}

// Sets up four extensions that end differently in one upgrade --all: a has a newer release, b's
// lookup fails, p is pinned, and hand has a program without a manifest.
TEST_F(ExtInstall, UpgradeOutcomesAndTheAllSummary) {
  std::string v1 = program("v1");
  release("a", "v1", v1, sha256_hex(v1));
  release("b", "v1", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-a"}).exit, 0);
  ASSERT_EQ(run({"ext", "install", "o/quarn-b"}).exit, 0);
  // The pinned release reuses the download registered for a, since only the pin matters here and
  // not the bytes. It declares no digest, so this install goes through unverified.
  fake.on("GET", "/o/quarn-p/-/releases/tags/v1",
          {.body = "{\"tag_name\":\"v1\",\"assets\":[{\"name\":\"quarn-p-linux-amd64\","
                   "\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/a/v1\"}]}"});
  ASSERT_EQ(run({"ext", "install", "o/quarn-p", "--pin", "v1"}).exit, 0);
  home.write("ext/quarn-hand/quarn-hand", "#!/bin/sh\n");

  EXPECT_EQ(run({"ext", "upgrade"}).err, "错误: 缺少 <NAME>，或加 --all 升级所有已装 extension\n\n");
  EXPECT_TRUE(run({"ext", "upgrade", "a", "--all"}).err.starts_with("错误: 不能同时指定 <NAME> 和 --all。"));
  // A name with no folder at all is not reported as a hand-placed program.
  auto none = run({"ext", "upgrade", "nosuch"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "错误: extension 'quarn-nosuch' 未安装；使用 'quarnctl ext list' 查看已装清单\n\n");

  std::string v2 = program("v2");
  release("a", "v2", v2, sha256_hex(v2));
  fake.on("GET", "/o/quarn-b/-/releases/latest", {.status = 404, .body = "{}"});
  auto before = fake.request_count();
  // The pin is known from the manifest on disk, so it is checked before the platform is asked. The
  // unchanged request count on the next line confirms it.
  EXPECT_EQ(run({"ext", "upgrade", "p"}).out, "⏭ quarn-p: pinned 跳过（v1；用 --force 强制升级）\n");
  EXPECT_EQ(fake.request_count(), before);  // no request for a pinned one
  EXPECT_EQ(run({"ext", "upgrade", "a", "--dry-run"}).out, "📋 quarn-a: 可升级（v1 → v2）\n");
  EXPECT_EQ(file("quarn-a/quarn-a"), v1);

  auto all = run({"ext", "upgrade", "--all"});
  // One failed extension makes the exit status 1, but the others are still handled: a is upgraded
  // in the same run in which b fails.
  EXPECT_EQ(all.exit, 1);
  EXPECT_NE(all.out.find("✓ quarn-a: 升级成功（v1 → v2）\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("⚠ quarn-hand: 无 manifest（手工放置 binary，无升级凭据）\n"), std::string::npos);
  // The counts add up to the four installed extensions: one upgraded, none up to date, one pinned,
  // one without manifest and one failed.
  EXPECT_TRUE(
      all.out.ends_with("\n== 升级汇总 ==\n  已升级:     1\n  已是最新:   0\n  跳过 pinned: 1\n  无 manifest:    1\n"
                        "  失败:       1\n"))
      << all.out;
  EXPECT_TRUE(all.err.starts_with("✗ quarn-b: 升级失败：获取 o/quarn-b 的 latest release 失败")) << all.err;
  EXPECT_EQ(file("quarn-a/quarn-a"), v2);
  EXPECT_EQ(file("quarn-b/quarn-b"), v1);  // the failed one still works
}

// The check only writes to the state file; the next ordinary command shows the notice and takes it
// off the queue. The listing's update mark comes from the recorded newest tag, so it does not
// vanish together with the notice.
TEST_F(ExtInstall, BackgroundCheckQueuesEachNoticeOnceAndTheNextRunShowsIt) {
  std::string v1 = program("v1");
  release("a", "v1.0.0", v1, sha256_hex(v1));
  release("b", "v1.0.0", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-a"}).exit, 0);
  ASSERT_EQ(run({"ext", "install", "o/quarn-b"}).exit, 0);
  // Only the release record is replaced, as a check compares tags and downloads nothing. Extension
  // b keeps its old record and serves as the one with no update.
  latest_release("a", "v1.10.0", v1, sha256_hex(v1));
  EXPECT_EQ(run({"ext", "_check-upgrades"}).exit, 0);
  EXPECT_EQ(run({"ext", "_check-upgrades"}).exit, 0);
  auto state = cli::extension::read_extension_state();
  // Two checks found the same update, yet the queue holds one entry. Without that, every daily
  // check would add a line until the user runs a command.
  EXPECT_EQ(
      state.updates.pending_notices,
      (std::vector<std::string>{"💡 quarn-a 有新版本可用（v1.0.0 → v1.10.0），运行 'quarnctl ext upgrade a' 升级"}));
  EXPECT_EQ(state.extensions["quarn-b"].last_latest_tag, "v1.0.0");
  EXPECT_TRUE(state.updates.last_check_at);

  auto list = run({"ext", "list"});
  EXPECT_EQ(list.err,
            "💡 quarn-a 有新版本可用（v1.0.0 → v1.10.0），运行 'quarnctl ext upgrade a' 升级\n"
            "（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n");
  EXPECT_NE(list.out.find("  quarn-a ⬆\n    版本: v1.0.0 → v1.10.0 可升级\n    仓库: o/quarn-a\n    类型: binary\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("提示: 1 个 extension 有可用更新，运行 'quarnctl ext upgrade --all' 一键升级\n"),
            std::string::npos);
  // The list before this one already showed the notice, so it is gone from the queue and stderr is
  // empty.
  EXPECT_EQ(run({"ext", "list"}).err, "");
  // The check ran today: list does not start another.
  EXPECT_EQ(checks_started, 0);
}

// Calls `fn(rel, stat)` for every entry below `dir` that is not the
// installation's (`own`, and `.git` whole).
template <class Fn>
void each_kept(const fs::path& dir, const std::set<std::string>& own, Fn&& fn) {
  // Errors go into ec and end the walk, so a missing folder simply has no entries. If dir itself
  // is a link its target is walked, while linked folders below it are reported as links and not
  // entered.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(dir).string();
    // Only a .git at the top is skipped, together with all it holds. That is git's own data, which
    // differs after each clone and belongs to the installation.
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    // Only the named entry itself is passed over, not what lies below it. lstat is used so that a
    // link is described as a link, even when its target does not exist.
    if (own.count(rel) || ::lstat(it->path().c_str(), &st) != 0) continue;
    fn(rel, it->path(), st);
  }
}

// Every kept entry with its kind, mode and bytes (a folder only when empty: a
// folder both versions have takes the new one's mode).
std::map<std::string, std::string> kept_in(const fs::path& dir, const std::set<std::string>& own) {
  // Turns a folder into a map from relative path to a description, so two states can be compared
  // with a single equality and a difference shows the path concerned.
  std::map<std::string, std::string> out;
  each_kept(dir, own, [&](const std::string& rel, const fs::path& p, const struct stat& st) {
    // The mask 07777 keeps the permission bits plus setuid, setgid and sticky, printed as four
    // octal digits: a file readable by all and writable by its owner gives "0644".
    const std::string mode = fmt::format("{:04o}", st.st_mode & 07777);
    if (S_ISDIR(st.st_mode)) {
      // A folder with contents is left out, as it is already visible through the paths of its
      // entries. An empty one would go unnoticed without this line.
      if (fs::is_empty(p)) out[rel] = "empty folder " + mode;
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      out[rel] = "file " + mode + " " + std::string(std::istreambuf_iterator<char>(in), {});
    } else if (S_ISLNK(st.st_mode)) {
      out[rel] = "link " + fs::read_symlink(p).string();
    } else if (S_ISFIFO(st.st_mode)) {
      out[rel] = "fifo " + mode;
    } else if (S_ISSOCK(st.st_mode)) {
      out[rel] = "socket " + mode;
    }
  });
  return out;
}

// The device and inode of every kept entry but folders: a carry by rename
// keeps them, a copy does not.
std::map<std::string, std::string> identities_in(const fs::path& dir, const std::set<std::string>& own) {
  std::map<std::string, std::string> out;
  each_kept(dir, own, [&](const std::string& rel, const fs::path&, const struct stat& st) {
    // Folders are passed over because a folder both versions have is the new version's own, with
    // just the kept files moved into it. Its inode changes although nothing was copied.
    if (S_ISDIR(st.st_mode)) return;
    out[rel] = fmt::format("dev {} inode {}", static_cast<unsigned long long>(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino));
  });
  return out;
}

// Leaves a socket entry on disk for the carry to deal with. bind creates the entry, and closing
// the descriptor does not remove it, so no listening process is needed.
void make_socket(const fs::path& at) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a small fixed array that must also hold the ending NUL, hence strictly less. A
  // long temporary path fails here with a clear message and not by overrunning the array in
  // strcpy.
  ASSERT_LT(at.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, at.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// The identity of an entry as a work folder's journal records it.
std::string ident(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  // Device number, a space and inode number: together they identify an entry for as long as it
  // exists, and a rename within the file system does not change them.
  return fmt::format("{} {}", static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
}

// Records of a journal, each ended by NUL.
std::string records(std::initializer_list<std::string> recs) {
  std::string out;
  // The NUL is appended as a character, because adding the literal "\0" would append nothing.
  // Ending records with NUL allows any character a file name can have, spaces and line breaks
  // included.
  for (const auto& r : recs) out += r + '\0';
  return out;
}

// What ended runs left in their work folders is settled by the next run,
// whatever process number the folder's name holds (one no process has, 1,
// this very process's own): folders and carried files go back, what followed
// a swap goes on into the new folder, the rest goes. A live run's folder
// (its lock held) and a development build's are left, and nothing outside
// the folders involved moves.
TEST_F(ExtInstall, LeftoversOfEndedRunsAreSettledAndLiveOnesLeftAlone) {
  // Each case builds by hand what a run would leave if it died at one particular point, then runs
  // ext list, which settles it. The check compares the program, manifest and other files in the
  // live folder, and whether the staging folder is gone.
  const fs::path root = home.path() / "ext", staging = root / ".quarnctl-staging", live = root / "quarn-foo";
  const std::string v1 = program("v1"), v2 = program("v2");
  auto manifest = [](const std::string& tag) {
    return "[extension]\nname=\"quarn-foo\"\nkind=\"binary\"\nhost=\"h\"\nowner=\"o\"\nrepo=\"quarn-foo\"\ntag=\"" +
           tag + "\"\n[install]\ninstalled_at=\"t\"\nbinary_path=\"b\"\n";
  };
  auto install_in = [&](const std::string& at, const std::string& prog, const std::string& tag) {
    home.write(at + "/quarn-foo", prog);
    home.write(at + "/manifest.toml", manifest(tag));
  };
  // Filled in by the loop at the end. The case lambdas capture it by reference, so the cases are
  // written once and work for each of the three folder names.
  std::string run_dir;  // the ended run's work folder, below the home
  std::optional<util::RunFolder> live_run;
  const fs::path victim = home.path() / "victim";
  // The state to leave behind and the outcome expected. No program means that no extension folder
  // may exist afterwards; staging_left marks the cases whose work folder must not be removed.
  struct Case {
    std::string what;
    std::function<void()> leave;
    std::optional<std::string> prog;                // the program in place afterwards, or no folder
    std::map<std::string, std::string> files = {};  // the extension's own files in place afterwards
    bool staging_left = false;
  };
  auto at = [&](const std::string& rel) { return home.path() / run_dir / rel; };
  const std::vector<Case> cases = {
      {"a removal killed after the move", [&] { install_in(run_dir + "/drop", v1, "v1"); }, std::nullopt},
      {"killed before its target was written",
       [&] {
         // Without a target file nobody can tell which extension the work folder belongs to. The
         // new version in it was never put in place, so it is simply discarded.
         fs::remove(at("target"));
         install_in(run_dir + "/new", v2, "v2");
       },
       std::nullopt},
      // A development build's work folder (a journal of another form beside
      // what it carried): neither read nor removed.
      {"a development build's carry, killed before the swap",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         install_in(run_dir + "/new", v2, "v2");
         home.write(run_dir + "/new/data/db", "rows");
         // The length is given explicitly because the text ends in a NUL, which the plain
         // constructor would take as the end of the string and drop. The file is called carry, not
         // journal, which marks the other form.
         home.write(run_dir + "/carry", std::string("data\0", 5));
       },
       v1,
       {},
       true},
      {"a development build's carry, killed after the swap",
       [&] {
         install_in("ext/quarn-foo", v2, "v2");
         home.write("ext/quarn-foo/data/db", "rows");
         install_in(run_dir + "/new", v1, "v1");
         home.write(run_dir + "/new/settings.json", "{}");
         home.write(run_dir + "/carry", std::string("settings.json\0", 14));
       },
       v2,
       {{"data/db", "rows"}},
       true},
      {"an upgrade killed with the old folder moved aside",
       [&] {
         // There is no live folder at this point, so the old one has to be put back. The data
         // folder had already moved into the new version; its recorded identity matches what lies
         // there, so it returns too and v1 is whole again.
         install_in(run_dir + "/old", v1, "v1");
         install_in(run_dir + "/new", v2, "v2");
         home.write(run_dir + "/new/data/db", "rows");
         home.write(run_dir + "/journal", records({"new " + ident(at("new")), "own quarn-foo", "own manifest.toml",
                                                   "moved " + ident(at("new/data")) + " data"}));
       },
       v1,
       {{"data/db", "rows"}}},
      // Only what moved goes back: a name whose move failed is the new version's.
      {"an upgrade killed while carrying",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         home.write("ext/quarn-foo/cfg/.keep", "v1's");
         install_in(run_dir + "/new", v2, "v2");
         home.write(run_dir + "/new/cfg/user.toml", "mine");
         home.write(run_dir + "/new/cfg/.keep", "v2's");
         // The record for cfg/.keep carries the identity 1 2, which is not that of the file in the
         // new folder. That file is therefore the new version's, and v1's own stays as it is. The
         // entry cut does not exist, and the last record has no ending NUL, as when a run dies
         // while writing it; neither may upset the rest.
         home.write(run_dir + "/journal",
                    records({"new " + ident(at("new")), "own quarn-foo", "own manifest.toml", "own cfg/.keep",
                             "moved " + ident(at("new/cfg/user.toml")) + " cfg/user.toml", "moved 1 2 cfg/.keep",
                             "moved 3 4 cut"}) +
                        "moved 5 6 trunc");
       },
       v1,
       {{"cfg/user.toml", "mine"}, {"cfg/.keep", "v1's"}}},
      {"an upgrade killed after the swap, a file written during its carry in the old folder",
       [&] {
         // After the swap the live folder is v2 and the work folder's new holds v1. The journal's
         // first record tells this state apart, since the identity of the new version now belongs
         // to the live folder. Hence the work goes forward: late.txt is brought over, and the
         // settings written again replace the copy carried earlier.
         install_in("ext/quarn-foo", v2, "v2");
         home.write("ext/quarn-foo/data/db", "rows");
         home.write("ext/quarn-foo/settings.json", "carried");
         install_in(run_dir + "/new", v1, "v1");
         home.write(run_dir + "/new/late.txt", "late");
         home.write(run_dir + "/new/settings.json", "written again");
         home.write(run_dir + "/journal", records({"new " + ident(live), "own quarn-foo", "own manifest.toml",
                                                   "moved " + ident(live / "data") + " data",
                                                   "moved " + ident(live / "settings.json") + " settings.json"}));
       },
       v2,
       {{"data/db", "rows"}, {"late.txt", "late"}, {"settings.json", "written again"}}},
      {"an upgrade killed after the swap, a file inside a carried folder written again during its carry",
       [&] {
         install_in("ext/quarn-foo", v2, "v2");
         home.write("ext/quarn-foo/cache/a/index", "carried");
         install_in(run_dir + "/new", v1, "v1");
         home.write(run_dir + "/new/cache/a/index", "written again");
         // The cache folder moved as a whole, so one record covers it, and an extra inside record
         // holds the identity of the file in it. The carried file can thus be recognised and give
         // way to the one written later at the same depth.
         home.write(run_dir + "/journal",
                    records({"new " + ident(live), "own quarn-foo", "own manifest.toml",
                             "moved " + ident(live / "cache") + " cache", "inside " + ident(live / "cache/a/index")}));
       },
       v2,
       {{"cache/a/index", "written again"}}},
      {"a live run's folder",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         // Holds a real work folder open for the length of the case, and with it the lock that
         // marks the run as live. Its contents look just like those of a killed upgrade, so the
         // lock alone has to protect them.
         live_run.emplace(util::WorkArea{staging, ""});
         std::ofstream(live_run->path() / "target") << "quarn-foo";
         install_in(live_run->path().lexically_relative(home.path()).string() + "/new", v2, "v2");
       },
       v1,
       {},
       true},
      {"a target leading out of the root",
       [&] {
         // Followed literally, this name would put the old folder over the victim folder outside
         // the root. The work folder is still cleared away, but nothing is restored from it.
         home.write(run_dir + "/target", "quarn-../../victim");
         home.write(run_dir + "/old/f", "theirs");
       },
       std::nullopt},
      {"a target that is a link",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         fs::remove(at("target"));
         // The target has to be a regular file. Were the link followed, the run would read the
         // live manifest as a name; here the old folder's v2 must not replace the installed v1.
         fs::create_symlink(live / "manifest.toml", at("target"));
         install_in(run_dir + "/old", v2, "v2");
       },
       v1},
      {"journal paths leading out of the folders",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         install_in(run_dir + "/new", v2, "v2");
         // Three ways out of the folder: climbing at the start, an absolute path, and climbing
         // from the middle. Each record carries the victim's true identity, so a check of the
         // identity alone would let them through and the path itself must be refused.
         home.write(run_dir + "/journal", records({"moved " + ident(victim / "f") + " ../../../victim/f",
                                                   "moved " + ident(victim / "f") + " " + (victim / "f").string(),
                                                   "moved " + ident(victim / "f") + " a/../../../../victim/f"}));
       },
       v1},
      // One would lead back in, from beside the work folder's new one into
      // the live folder; a name no version writes there keeps the folder unread.
      {"a journal path from beside the new folder into the live one",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         install_in(run_dir + "/new", v2, "v2");
         home.write(run_dir + "/quarn-foo/g", "beside");
         // Seen from the work folder's new, this path names the quarn-foo beside it; seen from the
         // live folder, it names the live folder again. Both ends look plausible, which is why the
         // record has to be rejected for its dots.
         home.write(run_dir + "/journal", records({"moved " + ident(at("quarn-foo/g")) + " ../quarn-foo/g"}));
       },
       v1,
       {},
       true},
      {"a new folder that is a link out of the root",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         // The recorded path f is harmless by itself, but new leads to the victim folder. Moving
         // new/f back would take the victim's file, so the link must not be followed.
         fs::create_directory_symlink(victim, at("new"));
         home.write(run_dir + "/journal", records({"moved " + ident(victim / "f") + " f"}));
       },
       v1},
      {"a journal that is no file",
       [&] {
         install_in("ext/quarn-foo", v1, "v1");
         install_in(run_dir + "/new", v2, "v2");
         // A folder under the journal's name cannot be read as records. What had moved is then
         // unknown, so the work folder is kept and not thrown away with possible user files in it.
         fs::create_directories(at("journal"));
       },
       v1,
       {},
       true},
  };
  for (const pid_t owner : {ended_pid(), pid_t{1}, ::getpid()}) {
    run_dir = fmt::format("ext/.quarnctl-staging/{}-0badf00d", owner);
    for (const auto& c : cases) {
      SCOPED_TRACE(fmt::format("{}, named for pid {}", c.what, owner));
      // The live run is released first, because its work folder lies below the root that the next
      // line deletes. The target is written before leave so that a case can remove or replace it.
      live_run.reset();
      fs::remove_all(root);
      fs::remove_all(victim);
      home.write("victim/f", "victim's");
      home.write(run_dir + "/target", "quarn-foo");
      c.leave();
      auto r = run({"ext", "list"});
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(file("quarn-foo/quarn-foo"), c.prog);
      if (c.prog) EXPECT_EQ(file("quarn-foo/manifest.toml"), manifest(*c.prog == v1 ? "v1" : "v2"));
      std::map<std::string, std::string> found;
      std::error_code ec;
      // Collects every regular file except the program and the manifest. When there is no live
      // folder the iterator sets ec, the loop is skipped and the empty map matches the default.
      for (auto it = fs::recursive_directory_iterator(live, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(live).string();
        if (it->is_regular_file() && rel != "quarn-foo" && rel != "manifest.toml")
          found[rel] = *home.read("ext/quarn-foo/" + rel);
      }
      EXPECT_EQ(found, c.files);
      EXPECT_EQ(fs::exists(staging), c.staging_left);
      EXPECT_EQ(home.read("victim/f"), "victim's");
      // The file's content was compared just before; the count also catches something having been
      // moved into the victim folder beside it.
      EXPECT_EQ(kept_in(victim, {}).size(), 1u);
      if (live_run) EXPECT_TRUE(fs::exists(live_run->path() / "new/quarn-foo"));
    }
  }
  live_run.reset();
}

// A file that cannot move after others have: the upgrade fails and what
// had moved goes back, so the installation stays as it was.
TEST_F(ExtInstall, AFailedCarryPutsBackWhatHadMoved) {
  const std::string v1 = program("v1"), v2 = program("v2");
  release("foo", "v1.0.0", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
  const fs::path dir = home.path() / "ext/quarn-foo";
  const std::vector<std::string> kept = {"a.db", "b.db", "c.db"};
  for (const auto& k : kept) home.write("ext/quarn-foo/" + k, k);
  // Once the first has moved, each name still to come is taken in the new
  // folder (as another writer might), so the next move fails.
  util::seams::set_change_step_hook([&](std::string_view step) {
    if (step != "carried") return;
    // The upgrade under way is the only run here, so the first entry in the staging folder is its
    // work folder.
    fs::path run = *fs::directory_iterator(home.path() / "ext/.quarnctl-staging");
    // A name still present in the live folder has not moved yet. A folder with something in it
    // takes its place in the new version, and a file cannot be renamed over a folder.
    for (const auto& k : kept)
      if (fs::exists(dir / k)) fs::create_directories(run / "new" / k / "blocker");
  });
  release("foo", "v2.0.0", v2, sha256_hex(v2));
  auto r = run({"ext", "upgrade", "foo"});
  // Removed before the checks, since the lambda refers to local variables and later commands would
  // call it again.
  util::seams::set_change_step_hook(nullptr);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("保留 extension 目录中的文件失败："), std::string::npos) << r.err;
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);
  for (const auto& k : kept) EXPECT_EQ(file("quarn-foo/" + k), k);
}

// A linked folder whose files are on another file system: nothing of it
// could move, and nothing is tried, the upgrade refuses it first.
TEST_F(ExtInstall, WhatCannotBeCarriedFailsTheUpgradeAndChangesNothing) {
  struct stat shm {
  }, tmp{};
  // The test needs two file systems, because a rename cannot cross from one to another. If
  // /dev/shm is missing or shares a device with the home, there is nothing to test and it is
  // skipped.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char tmpl[] = "/dev/shm/quarn-carry-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path elsewhere = tmpl;
  const std::string v1 = program("v1"), v2 = program("v2");
  {
    std::ofstream(elsewhere / "quarn-foo") << v1;
    std::ofstream(elsewhere / "manifest.toml")
        << "[extension]\nname=\"quarn-foo\"\nkind=\"binary\"\nhost=\"h\"\nowner=\"o\"\nrepo=\"quarn-foo\"\n"
           "tag=\"v1.0.0\"\n[install]\ninstalled_at=\"t\"\nbinary_path=\"b\"\n";
    std::ofstream(elsewhere / "a.db") << "a";
    std::ofstream(elsewhere / "b.db") << "b";
  }
  fs::create_directories(home.path() / "ext");
  fs::create_symlink(elsewhere, home.path() / "ext/quarn-foo");
  // Only the release record exists, with no download route. The upgrade has to learn that a newer
  // version is available and then refuse the linked folder before it fetches anything.
  latest_release("foo", "v2.0.0", v2, sha256_hex(v2));
  auto r = run({"ext", "upgrade", "foo"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: 升级 quarn-foo 失败")) << r.err;
  // The message names both the link and the folder it leads to, so the user can see which of the
  // two to act on.
  EXPECT_NE(r.err.find("extension 'quarn-foo' 的目录 " + (home.path() / "ext/quarn-foo").string() +
                       " 是符号链接（指向 " + elsewhere.string() + "）"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_symlink(home.path() / "ext/quarn-foo"));
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);
  EXPECT_EQ(file("quarn-foo/a.db"), "a");
  EXPECT_EQ(file("quarn-foo/b.db"), "b");
  EXPECT_FALSE(fs::exists(home.path() / "ext/.quarnctl-staging"));
  // This folder lies outside the temporary home, so it has to be removed here by hand.
  fs::remove_all(elsewhere);
}

// The files an extension kept reach the new version byte for byte, at any
// depth and of any kind, or the upgrade fails before it changes anything and
// leaves no work folder; either way later commands stay quiet.
TEST_F(ExtInstall, AnUpgradeCarriesEverythingTheExtensionKeptOrChangesNothing) {
  // Every case goes through the same steps: install, keep some files, take a snapshot, upgrade
  // with an optional disturbance, take another snapshot. On success the second must equal the
  // first plus what was written during the upgrade; on failure it must equal the first.
  const fs::path root = home.path() / "ext", staging = root / ".quarnctl-staging";
  using Files = std::map<std::string, std::string>;
  // v1 and v2 list the files a script repository tracks beside its script in each version. They
  // are not kept files, so they are left out of the snapshots and checked on their own.
  struct Case {
    std::string what;
    bool script = false;
    Files v1, v2;                                  // tracked beside the script (a script extension's)
    std::function<void(const fs::path&)> keep;     // what the extension keeps in its folder
    std::function<void(std::string_view)> during;  // at each step of the upgrade
    int exit = 0;
    std::string err_part = {};
    Files written = {};   // what the extension wrote during the upgrade, as kept_in shows it
    bool linked = false;  // the folder is a link to one outside the root
  };
  auto write = [&](const fs::path& p, const std::string& text, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, mode);
  };
  const fs::path foo = root / "quarn-foo", sc = root / "quarn-sc";
  // Counts the entries moved so far in the current upgrade, and is set back to zero before each
  // one.
  int carried = 0;
  // Builds a hook that runs fn once, just after the nth entry has been moved, and ignores the
  // other steps.
  auto at_carried = [&](int n, std::function<void()> fn) {
    return [&, n, fn](std::string_view step) {
      if (step == "carried" && ++carried == n) fn();
    };
  };
  // As an extension rewrites its settings: a new file renamed over the name.
  auto rewrite = [&](const fs::path& p, const std::string& text) {
    // The new file gets mode 0600 and a new inode. That is why the expected entry reads "file 0600
    // new", and why such files are taken out of the identity comparison.
    write(p.string() + ".tmp", text, fs::perms(0600));
    fs::rename(p.string() + ".tmp", p);
  };
  std::vector<Case> cases;
  cases.push_back({"entries of every kind, at the top and below", false, {}, {}, [&](const fs::path& d) {
                     write(d / "settings.json", "{\"k\":1}", fs::perms(0600));
                     // The length 2 is given because the first byte is NUL. Together with 0xff it
                     // shows that the contents are handled as bytes and not as text.
                     write(d / "cache/a/b.bin", std::string("\0\xff", 2), fs::perms(0640));
                     fs::permissions(d / "cache", fs::perms(0750));
                     fs::create_directories(d / "empty");
                     fs::permissions(d / "empty", fs::perms(0700));
                     fs::create_symlink("settings.json", d / "link");
                     // The target does not exist, so any code that follows links while carrying
                     // would fail or lose this entry.
                     fs::create_symlink("/nowhere", d / "cache/dangling");
                     ASSERT_EQ(::mkfifo((d / "ctl.fifo").c_str(), 0600), 0);
                     make_socket(d / "cache/daemon.sock");
                   }});
  cases.push_back({"a file kept inside a folder both versions track",
                   true,
                   {{"data/.keep", ""}},
                   {{"data/.keep", ""}, {"NEWS", "two"}},
                   [&](const fs::path& d) {
                     // The data folder exists in both versions, so it cannot be moved as a whole:
                     // its place is taken. The upgrade has to go down into it and move the user's
                     // files one by one, leaving .keep to the new version.
                     write(d / "data/user.db", "rows", fs::perms(0600));
                     write(d / "data/deep/er.txt", "deeper");
                     ASSERT_EQ(::mkfifo((d / "data/ctl.fifo").c_str(), 0600), 0);
                   }});
  cases.push_back({"a folder kept where the new version starts tracking one",
                   true,
                   {},
                   {{"data/.keep", ""}},
                   [&](const fs::path& d) { write(d / "data/user.db", "rows", fs::perms(0600)); }});
  cases.push_back({"a folder kept below one the new version no longer tracks",
                   true,
                   {{"data/.keep", ""}},
                   {{"NEWS", "two"}},
                   [&](const fs::path& d) { write(d / "data/user.db", "rows"); }});
  cases.push_back({"a kept file where the new version has one of its own",
                   true,
                   {},
                   {{"data/.keep", "theirs"}},
                   [&](const fs::path& d) {
                     // The names are chosen to lie before and after the colliding one in sort
                     // order. Whatever was moved before the collision is found has to go back, and
                     // what comes after it must not be lost.
                     write(d / "data/aaa.db", "first");
                     write(d / "data/.keep", "mine");
                     write(d / "zzz.db", "last");
                   },
                   nullptr,
                   1,
                   "保留 extension 目录中的文件失败：" + (sc / "data/.keep").string()});
  cases.push_back({"a file written while the carry goes on",
                   false,
                   {},
                   {},
                   [&](const fs::path& d) {
                     // Fifty files give the carry plenty left to do when settings.json appears
                     // after the first move. The file was not there when the upgrade began, so a
                     // list of names taken at the start would miss it.
                     for (int i = 0; i < 50; ++i) write(d / fmt::format("k{:02}", i), std::to_string(i));
                   },
                   at_carried(1, [&] { rewrite(foo / "settings.json", "new"); }),
                   0,
                   "",
                   Files{{"settings.json", "file 0600 new"}}});
  cases.push_back({"a kept file written again after it was carried",
                   false,
                   {},
                   {},
                   [&](const fs::path& d) {
                     write(d / "a.db", "a");
                     write(d / "settings.json", "old", fs::perms(0600));
                   },
                   at_carried(2, [&] { rewrite(foo / "settings.json", "new"); }),
                   0,
                   "",
                   Files{{"settings.json", "file 0600 new"}}});
  cases.push_back({"a move that fails after others have",
                   false,
                   {},
                   {},
                   [&](const fs::path& d) {
                     for (const char* k : {"a.db", "b.db", "c.db"}) write(d / k, k);
                   },
                   // Each name still to come is taken in the new folder, so its move fails.
                   at_carried(1,
                              [&] {
                                // Occupies the two remaining names as soon as a.db has moved. The
                                // error names b.db, the next one in order, and a.db has to return
                                // to the live folder.
                                const fs::path run = *fs::directory_iterator(staging);
                                for (const char* k : {"b.db", "c.db"}) fs::create_directories(run / "new" / k / "x");
                              }),
                   1,
                   "保留 extension 目录中的文件失败：" + (foo / "b.db").string()});
  cases.push_back({"a failure after the carry, before the swap",
                   false,
                   {},
                   {},
                   [&](const fs::path& d) {
                     write(d / "a.db", "a");
                     write(d / "data/b.db", "b");
                   },
                   at_carried(2, [] { throw Error("disk gone"); }),
                   1,
                   "disk gone"});
  cases.push_back({"a folder that is a link to one outside the root",
                   false,
                   {},
                   {},
                   [&](const fs::path& d) {
                     write(d / "src/main.rs", "fn main() {}");
                     write(d / "notes.txt", "mine");
                   },
                   nullptr,
                   1,
                   "是符号链接",
                   {},
                   true});

  const std::string v1 = program("v1"), v2 = program("v2");
  std::string work;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::remove_all(home.path() / "dev");
    const std::string n = c.script ? "sc" : "foo";
    const fs::path dir = c.script ? sc : foo;
    // The paths that belong to the installation before and after the upgrade. Script and manifest
    // are in both; the tracked files of each version are added below.
    std::set<std::string> own1 = {"quarn-" + n, "manifest.toml"}, own2 = own1;
    if (c.script) {
      fs::remove_all(home.path() / ("work-" + n));
      // Written before bare_repo is called, so that its first commit takes them in together with
      // the script.
      for (const auto& [f, text] : c.v1) home.write("work-sc/" + f, text);
      work = bare_repo("sc", "#!/bin/sh\necho one\n");
      ASSERT_EQ(
          run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script"}).exit, 0);
      // The first version's files are deleted before the second's are written. A file in both
      // lists stays tracked, and one listed only in v1 is removed by the next commit.
      for (const auto& [f, text] : c.v1) fs::remove(fs::path(work) / f);
      for (const auto& [f, text] : c.v2) home.write("work-sc/" + f, text);
      home.write("work-sc/quarn-sc", "#!/bin/sh\necho two\n");
      git({"-C", work, "add", "-A"});
      git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "two"});
      git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
      for (const auto& [f, text] : c.v1) own1.insert(f);
      for (const auto& [f, text] : c.v2) own2.insert(f);
    } else {
      release("foo", "v1.0.0", v1, sha256_hex(v1));
      ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
      // A linked folder is refused before the download.
      if (c.linked) latest_release("foo", "v2.0.0", v2, sha256_hex(v2));
      else release("foo", "v2.0.0", v2, sha256_hex(v2));
    }
    if (c.linked) {
      // The installed folder is moved out of the root and a link put in its place, so the linked
      // case starts from a real installation with a valid manifest.
      fs::rename(dir, home.path() / "dev");
      fs::create_directory_symlink(home.path() / "dev", dir);
    }
    c.keep(dir);
    // Taken after the link is made and the files are written, so it describes exactly what the
    // upgrade finds.
    const auto kept = kept_in(dir, own1);
    const auto outside = c.linked ? kept_in(home.path() / "dev", {}) : Files{};
    // What the extension writes during the upgrade is a new file; the rest stays the very one it kept.
    auto ids = identities_in(dir, own1);
    for (const auto& [f, what] : c.written) ids.erase(f);
    carried = 0;
    util::seams::set_change_step_hook(c.during);
    auto r = c.script ? run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"}) : run({"ext", "upgrade", "foo"});
    util::seams::set_change_step_hook(nullptr);
    EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    // An empty err_part is found at position 0 in any text, so this check has an effect only in
    // the cases that set one.
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    const bool upgraded = c.exit == 0;
    EXPECT_EQ(home.read("ext/quarn-" + n + "/quarn-" + n),
              c.script ? (upgraded ? "#!/bin/sh\necho two\n" : "#!/bin/sh\necho one\n") : (upgraded ? v2 : v1));
    for (const auto& [f, text] : upgraded ? c.v2 : c.v1) EXPECT_EQ(home.read("ext/quarn-" + n + "/" + f), text) << f;
    auto want = kept;
    for (const auto& [f, what] : c.written) want[f] = what;
    // After a failure the old version's own paths apply, after a success the new one's. With the
    // wrong set, tracked files would show up as kept ones or hide them.
    EXPECT_EQ(kept_in(dir, upgraded ? own2 : own1), want);
    auto ids_now = identities_in(dir, upgraded ? own2 : own1);
    for (const auto& [f, what] : c.written) ids_now.erase(f);
    // Same device and inode before and after, for every entry except folders and the files written
    // on the way. Equal contents alone would not tell a move from a copy.
    EXPECT_EQ(ids_now, ids) << "a kept file was copied, not moved";
    if (c.linked) {
      EXPECT_TRUE(fs::is_symlink(dir));
      EXPECT_EQ(kept_in(home.path() / "dev", {}), outside);
    }
    EXPECT_FALSE(fs::exists(staging));
    auto list = run({"ext", "list"});
    EXPECT_EQ(list.exit, 0);
    // A leftover work folder would be met by this next command, so its empty stderr shows that the
    // upgrade left nothing to settle or complain about.
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(kept_in(dir, upgraded ? own2 : own1), want);
  }
}

// Folders beside the extensions named as a development build named its
// staging (`.<full>.old-<pid>`, `.<full>.new-<pid>`, that process gone) are
// the user's: listing, installing, upgrading and removing neither read,
// move nor remove them.
TEST_F(ExtInstall, FoldersNamedLikeADevelopmentBuildsStagingAreLeftAlone) {
  const fs::path root = home.path() / "ext";
  // The process number is that of a process which has ended, so these names look exactly like
  // abandoned staging of the extension installed below.
  const std::vector<std::string> names = {fmt::format(".quarn-foo.old-{}", ended_pid()),
                                          fmt::format(".quarn-foo.new-{}", ended_pid())};
  for (const auto& n : names) {
    home.write("ext/" + n + "/quarn-foo", "#!/bin/sh\necho mine\n");
    home.write("ext/" + n + "/notes.txt", "mine");
  }
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const auto& n : names) before[n] = kept_in(root / n, {});
  // Compares both folders with their first snapshot after each command. The command's name is part
  // of the message, so a failure shows which one touched them.
  auto left_alone = [&](const char* after) {
    for (const auto& n : names) EXPECT_EQ(kept_in(root / n, {}), before[n]) << n << " after " << after;
  };

  auto r = run({"ext", "list"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out.find("quarn-foo"), std::string::npos) << r.out;
  // The .old folder holds a program named quarn-foo; restoring it would have made this folder
  // appear.
  EXPECT_FALSE(fs::exists(root / "quarn-foo")) << "taken for a folder moved aside";
  left_alone("ext list");
  const std::string v1 = program("v1"), v2 = program("v2");
  release("foo", "v1.0.0", v1, sha256_hex(v1));
  r = run({"ext", "install", "o/quarn-foo"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v1);
  left_alone("ext install");
  release("foo", "v2.0.0", v2, sha256_hex(v2));
  r = run({"ext", "upgrade", "foo"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v2);
  left_alone("ext upgrade");
  r = run({"ext", "remove", "foo", "-y"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(fs::exists(root / "quarn-foo"));
  left_alone("ext remove");
}

// The running extension saves a kept file again (its folders made first,
// then a new file renamed over the name) just after the upgrade moved it out
// of the live folder: at any depth the newer copy ends up in the upgraded
// folder and no work folder stays. Where the new version ships a file of its
// own at that path, that one stays in place and the upgrade fails, keeping
// the extension's copy in the work folder.
TEST_F(ExtInstall, AFileSavedAgainAfterItsMoveEndsUpAsTheNewerCopyAtAnyDepth) {
  const fs::path root = home.path() / "ext", staging = root / ".quarnctl-staging", sc = root / "quarn-sc";
  struct Case {
    std::string rel;
    bool shipped;  // the new version tracks a file at `rel`
  };
  // Three depths, each with and without a file of the new version at the same path. The names all
  // sort before z.db, so when the file is kept it is the entry moved first.
  const Case cases[] = {
      {"a-settings.json", false}, {"cache/index", false}, {"a/b/c/index", false},
      {"a-settings.json", true},  {"cache/index", true},  {"a/b/c/index", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel + (c.shipped ? ", shipped by the new version" : ""));
    fs::remove_all(root);
    fs::remove_all(home.path() / "work-sc");
    const std::string work = bare_repo("sc", "#!/bin/sh\necho one\n");
    ASSERT_EQ(run({"--domain", "gitlocal.test", "ext", "install", "https://gitlocal.test/o/quarn-sc", "--script"}).exit,
              0);
    home.write("work-sc/quarn-sc", "#!/bin/sh\necho two\n");
    if (c.shipped) home.write("work-sc/" + c.rel, "theirs");
    git({"-C", work, "add", "-A"});
    git({"-C", work, "-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "two"});
    git({"-C", work, "push", "-q", (home.path() / "git/o/quarn-sc.git").string(), "main"});
    // Kept, and moved after the entry at `rel`: the save comes mid-carry.
    home.write("ext/quarn-sc/z.db", "rows");
    if (!c.shipped) home.write("ext/quarn-sc/" + c.rel, "old");
    int carried = 0;
    util::seams::set_change_step_hook([&](std::string_view step) {
      // Acts once, after the first move. In the cases where the path is not shipped, that move
      // took the old copy away; in the others it was z.db that moved, and the file is saved for
      // the first time.
      if (step != "carried" || ++carried != 1) return;
      const fs::path p = sc / c.rel;
      // The folders may have left together with the carried entry, so they are made again before
      // the file is written, as a running extension would do.
      fs::create_directories(p.parent_path());
      std::ofstream(p.string() + ".tmp") << "new";
      fs::rename(p.string() + ".tmp", p);
    });
    auto r = run({"--domain", "gitlocal.test", "ext", "upgrade", "sc"});
    util::seams::set_change_step_hook(nullptr);
    // Holds in both outcomes: even where the upgrade ends with exit 1, the new version is in
    // place, because the conflict concerns one file and shows up after the swap.
    EXPECT_EQ(file("quarn-sc/quarn-sc"), "#!/bin/sh\necho two\n");
    EXPECT_EQ(file("quarn-sc/z.db"), "rows");
    if (!c.shipped) {
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(file("quarn-sc/" + c.rel), "new");
      EXPECT_FALSE(fs::exists(staging));
      auto list = run({"ext", "list"});
      EXPECT_EQ(list.exit, 0);
      EXPECT_EQ(list.err, "");
      continue;
    }
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(file("quarn-sc/" + c.rel), "theirs");
    std::vector<fs::path> runs;
    for (const auto& e : fs::directory_iterator(staging)) runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u);
    // After the swap the work folder's new holds the previous version's folder, so the extension's
    // late copy is found there under its usual relative path.
    const fs::path kept = runs[0] / "new" / c.rel;
    EXPECT_EQ(home.read(kept.lexically_relative(home.path())), "new");
    // The message gives the path of the copy left behind. Without it the user would not know where
    // the newer data is, since the live path holds the shipped file.
    EXPECT_NE(r.err.find("保留 extension 目录中的文件失败：" + (sc / c.rel).string() +
                         ": 新的 extension 目录在同一位置已有文件；它留在 " + kept.string()),
              std::string::npos)
        << r.err;
  }
}

// A reinstall asked for with --force over a linked folder replaces the link
// itself; the folder it leads to keeps every file.
TEST_F(ExtInstall, AForcedReinstallOverALinkedFolderLeavesItsTargetAlone) {
  // An upgrade refuses a linked folder, while --force asks for a replacement and goes ahead.
  // Deleting through the link would empty the developer's folder, so the snapshot of dev is
  // compared before and after.
  const std::string v1 = program("v1"), v2 = program("v2");
  release("foo", "v1.0.0", v1, sha256_hex(v1));
  ASSERT_EQ(run({"ext", "install", "o/quarn-foo"}).exit, 0);
  const fs::path dir = home.path() / "ext/quarn-foo", dev = home.path() / "dev";
  fs::rename(dir, dev);
  fs::create_directory_symlink(dev, dir);
  home.write("dev/notes.txt", "mine");
  const auto before = kept_in(dev, {});
  release("foo", "v2.0.0", v2, sha256_hex(v2));
  auto r = run({"ext", "install", "o/quarn-foo", "--force"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The place is now taken by a real folder holding v2, so the link itself was replaced and not
  // written through.
  EXPECT_FALSE(fs::is_symlink(dir));
  EXPECT_EQ(file("quarn-foo/quarn-foo"), v2);
  EXPECT_FALSE(fs::exists(dir / "notes.txt"));
  EXPECT_EQ(kept_in(dev, {}), before);
  EXPECT_FALSE(fs::exists(home.path() / "ext/.quarnctl-staging"));
}

// Other runs remove the staging folder whenever they leave it empty: an
// install making its work folder meanwhile still succeeds.
TEST_F(ExtInstall, InstallsSucceedWhileOtherRunsRemoveTheEmptyStagingFolder) {
  const std::string v1 = program("v1");
  const util::WorkArea area{home.path() / "ext/.quarnctl-staging", ""};
  fs::create_directories(area.dir.parent_path());
  std::atomic<bool> stop = false;
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t)
    others.emplace_back([&] {
      while (!stop) {
        try {
          // Making the folder may fail when another thread removes the area at that moment. That
          // is expected in these threads, and an exception leaving a thread would end the whole
          // test program.
          util::RunFolder mine(area);  // made, then removed with the area once empty
        } catch (const Error&) {}
        ::rmdir(area.dir.c_str());
      }
    });
  // Sixty installs under different names, so each is a first install and must create its own work
  // folder while the area comes and goes.
  for (int i = 0; i < 60; ++i) {
    const std::string n = fmt::format("r{}", i);
    release(n, "v1", v1, sha256_hex(v1));
    auto r = run({"ext", "install", "o/quarn-" + n});
    // An EXPECT and a later break, not an ASSERT: returning from here with the threads still
    // running would destroy joinable threads, which terminates the program.
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(file("quarn-" + n + "/quarn-" + n), v1);
    if (r.exit != 0) break;
  }
  // The threads use stop and area by reference, so they have to be stopped and joined before the
  // function ends, and before the check that the area is gone.
  stop = true;
  for (auto& t : others) t.join();
  EXPECT_FALSE(fs::exists(area.dir));
}

TEST_F(ExtInstall, ListJsonAndRemove) {
  // An empty root gives an empty JSON array, so scripts can parse the answer without a special
  // case, while the plain form prints a sentence.
  EXPECT_EQ(run({"ext", "list", "--json"}).out, "[]\n");
  EXPECT_TRUE(run({"ext", "ls"}).out.starts_with("当前没有安装任何 extension。\n"));
  // A manifest with no program beside it. The extension is still listed, with "<not found>" where
  // the program's path would be.
  home.write("ext/quarn-m/manifest.toml",
             "[extension]\nname=\"quarn-m\"\nkind=\"binary\"\nhost=\"h\"\nowner=\"o\"\nrepo=\"quarn-m\"\ntag=\"main\"\n"
             "[install]\ninstalled_at=\"t\"\nbinary_path=\"b\"\n");
  auto j = run({"--jq", ".[].bin", "ext", "list"});
  EXPECT_EQ(j.out, "[\n  \"<not found>\"\n]\n") << j.err;
  // The daily check is due and something is installed: list starts it.
  EXPECT_EQ(checks_started, 1);

  // Any files are deleted only after a confirmation. Declining is a normal end with exit 0, and
  // the folder stays.
  auto no = run({"ext", "remove", "quarn-m"}, {.stdin_text = "no\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_TRUE(fs::exists(home.path() / "ext/quarn-m"));
  auto yes = run({"ext", "rm", "m", "--confirm"});
  EXPECT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.err, "✓ 已删除 extension：quarn-m\n");
  EXPECT_FALSE(fs::exists(home.path() / "ext/quarn-m"));
  EXPECT_EQ(run({"ext", "remove", "m", "-y"}).err,
            "错误: extension 'quarn-m' 未安装；使用 'quarnctl ext list' 查看已装清单\n\n");
  // Names reaching out of the root remove nothing.
  fs::create_directories(home.path() / "victim");
  // The first name leads out directly, the second behind the quarn- prefix. Both must be refused
  // although -y has already answered the question.
  EXPECT_EQ(run({"ext", "remove", "../victim", "-y"}).exit, 1);
  EXPECT_EQ(run({"ext", "remove", "quarn-../../victim", "-y"}).exit, 1);
  EXPECT_TRUE(fs::exists(home.path() / "victim"));
}

}  // namespace
}  // namespace quarn::test
