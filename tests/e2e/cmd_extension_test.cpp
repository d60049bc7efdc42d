// The extension system through the real binary: the detached daily check,
// exit codes of extensions, and the browse screen on a real terminal (tmux).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmd_fixture.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `ready` until it holds or a generous deadline passes.
template <class Fn>
bool eventually(Fn&& ready, std::chrono::seconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return ready();
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ExtE2E : public CmdFixture {
 protected:
  std::map<std::string, std::string> ext_env() const {
    return {{"QUARN_EXTENSIONS_DIR", (home.path() / "ext").string()},
            {"QUARN_REGISTRY_URL", fake.base_url() + "/registry.toml"}};
  }
  // A hand-made binary extension whose manifest points at o/quarn-<n> on the fake.
  void plant(const std::string& n, const std::string& script, const std::string& tag) {
    auto p = home.write("ext/quarn-" + n + "/quarn-" + n, script);
    ::chmod(p.c_str(), 0755);
    home.write("ext/quarn-" + n + "/manifest.toml",
               "[extension]\nname = \"quarn-" + n +
                   "\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\nrepo = \"quarn-" + n + "\"\ntag = \"" + tag +
                   "\"\npinned = false\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"" + p.string() + "\"\n");
  }
};

// The wrapper's detached mode: a session of its own, null streams, reaped.
TEST(DetachedSpawn, NewSessionNullStreamsAndNoZombie) {
  TempDir dir;
  auto out = dir.path() / "stat";
  util::spawn_detached({"/bin/sh", "-c",
                        "s=$(cut -d' ' -f1,6 /proc/$$/stat); i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); "
                        "echo \"$s $i $o\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"",
                        out.string()});
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  std::istringstream in(slurp(out));
  long pid = 0, sid = 0;
  std::string fd0, fd1;
  in >> pid >> sid >> fd0 >> fd1;
  EXPECT_EQ(pid, sid) << "not a session leader";
  EXPECT_EQ(fd0, "/dev/null");
  EXPECT_EQ(fd1, "/dev/null");
  // Once it ends it is reaped: no zombie of ours is left.
  EXPECT_TRUE(eventually([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }));
}

TEST_F(ExtE2E, DailyCheckRunsDetachedAndNeverHoldsTheForegroundUp) {
  plant("hi", "#!/bin/sh\necho hi \"$@\"\nexit 3\n", "v1.0.0");
  home.write("ext/state.toml", "[updates]\nlast_check_at = \"2020-01-01T00:00:00+00:00\"\n");
  // The platform holds the background check's request until the foreground
  // run has ended: a foreground that waited for the check would never end.
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  fake.on("GET", "/o/quarn-hi/-/releases/latest", [released](const RecordedRequest&) {
    released.wait_for(120s);
    return Reply{.body = R"({"tag_name":"v2.0.0"})"};
  });
  auto env = ext_env();
  auto r = cli({"hi", "a", "--b"}, env);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "hi a --b\n");
  EXPECT_EQ(r.err, "");
  // Stamped by the foreground before the start; the notice is not there yet.
  auto state = slurp(home.path() / "ext/state.toml");
  EXPECT_EQ(state.find("2020-01-01"), std::string::npos) << state;
  EXPECT_EQ(state.find("pending_notices"), std::string::npos);
  release->set_value();

  ASSERT_TRUE(eventually([&] {
    return slurp(home.path() / "ext/state.toml").find("pending_notices") != std::string::npos;
  })) << "the background check never wrote its notice";
  EXPECT_NE(slurp(home.path() / "ext/state.toml").find("last_latest_tag = \"v2.0.0\""), std::string::npos);

  // The next run prints it once; the check is not due again today.
  auto next = cli({"hi"}, env);
  EXPECT_EQ(next.err,
            "💡 quarn-hi 有新版本可用（v1.0.0 → v2.0.0），运行 'quarnctl ext upgrade hi' 升级\n（设 "
            "QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n");
  EXPECT_EQ(cli({"hi"}, env).err, "");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(ExtE2E, ExecPassesEveryWordAndTheExitCode) {
  plant("x", "#!/bin/sh\necho \"$QUARN_EXTENSION_NAME:$*\"\nexit 7\n", "v1");
  auto env = ext_env();
  env["CI"] = "1";
  auto r = cli({"ext", "exec", "x", "a", "--help", "-y"}, env);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.out, "x:a --help -y\n");
}

// ---- the browse screen under tmux -----------------------------------------

class BrowseTmux : public ExtE2E {
 protected:
  void SetUp() override {
    ExtE2E::SetUp();
    tmux_ = util::find_on_path("tmux");
    if (!tmux_) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it): browse screen test skipped";
    socket_ = (home.path() / "tmux.sock").string();
    // A test may answer with its own registry instead.
    fake.on("GET", "/registry.toml",
            {.body = "[[extension]]\nname = \"quarn-alpha\"\nrepo = \"o/quarn-alpha\"\ndescription = \"first one\"\n"
                     "official = true\nkind = \"binary\"\nstars = 5\n\n[[extension]]\nname = \"quarn-beta\"\nrepo = "
                     "\"o/quarn-beta\"\ndescription = \"second\"\nofficial = false\nkind = \"script\"\n"})
        .optional();
  }
  void TearDown() override {
    if (tmux_) tmux({"kill-server"});
  }
  util::ProcessResult tmux(std::vector<std::string> args) {
    util::SpawnOptions o;
    o.argv = {*tmux_, "-S", socket_};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.stdin_null = true;
    return util::run_process(o);
  }
  // Starts the browser in a fresh 100x30 pane; the shell records its exit
  // status and whether the terminal is back in canonical mode.
  void start() {
    std::string cmd = "cd '" + repo.str() + "' && env HOME='" + home.str() + "' QUARN_EXTENSIONS_DIR='" +
                      (home.path() / "ext").string() + "' QUARN_REGISTRY_URL='" + fake.base_url() +
                      "/registry.toml' CI=1 '" + quarn_bin() + "' ext browse; echo \"EXIT=$?\" > '" + done().string() +
                      ".tmp'; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon' >> '" + done().string() + ".tmp'; mv '" +
                      done().string() + ".tmp' '" + done().string() + "'; sleep 600";
    auto r = tmux({"new-session", "-d", "-x", "100", "-y", "30", "sh", "-c", cmd});
    ASSERT_TRUE(r.ok()) << r.err;
  }
  std::string screen() { return tmux({"capture-pane", "-p"}).out; }
  bool screen_has(const std::string& text) {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), "send-keys");
    ASSERT_TRUE(tmux(k).ok());
  }
  fs::path done() const { return home.path() / "browse-done"; }
  std::string result() {
    EXPECT_TRUE(eventually([&] { return fs::exists(done()); }));
    return slurp(done());
  }

  std::optional<std::string> tmux_;
  std::string socket_;
};

TEST_F(BrowseTmux, NavigatesFiltersAndRestoresTheTerminalOnQuit) {
  start();
  ASSERT_TRUE(screen_has(" quarnctl ext browse · 2 entries")) << screen();
  EXPECT_NE(screen().find("> [ ] ★ quarn-alpha            first one ⭐5"), std::string::npos) << screen();
  keys({"j"});
  ASSERT_TRUE(screen_has("> [ ] quarn-beta")) << screen();
  keys({"/", "s", "e", "c"});
  ASSERT_TRUE(screen_has(" /sec_")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(screen_has("1/2 entries · filter: sec")) << screen();
  keys({"q"});
  EXPECT_EQ(result(), "EXIT=0\nicanon\n");
  // Back on the normal screen: the browser's frame is gone.
  EXPECT_TRUE(eventually([&] { return screen().find("quarnctl ext browse ·") == std::string::npos; })) << screen();
}

TEST_F(BrowseTmux, RemoveActionAsksOnTheRestoredTerminal) {
  plant("alpha", "#!/bin/sh\n", "v1");
  start();
  ASSERT_TRUE(screen_has("> [✓] ★ quarn-alpha")) << screen();
  keys({"r"});
  ASSERT_TRUE(screen_has("确认删除 quarn-alpha？此操作不可逆")) << screen();
  EXPECT_NE(screen().find("→ quarnctl ext remove quarn-alpha"), std::string::npos) << screen();
  keys({"yes", "Enter"});
  EXPECT_EQ(result(), "EXIT=0\nicanon\n");
  EXPECT_FALSE(fs::exists(home.path() / "ext/quarn-alpha"));
}

TEST_F(BrowseTmux, CtrlCInFilterModeLeavesAndRestores) {
  start();
  ASSERT_TRUE(screen_has(" quarnctl ext browse · 2 entries")) << screen();
  keys({"C-c"});  // outside filter mode it does nothing
  keys({"/", "x"});
  ASSERT_TRUE(screen_has(" /x_")) << screen();
  keys({"C-c"});
  EXPECT_EQ(result(), "EXIT=0\nicanon\n");
}

// A published description can neither clear the screen, set the title nor
// push the rows below it down on a real terminal.
TEST_F(BrowseTmux, RegistryTextStaysInsideItsRow) {
  fake.on("GET", "/registry.toml",
          {.body = "[[extension]]\nname = \"quarn-alpha\"\nrepo = \"o/quarn-alpha\"\n"
                   "description = \"one\\u001b[2J\\u001b]2;owned\\u0007\\ntwo\\tthree\"\nofficial = false\n"
                   "kind = \"binary\"\n\n[[extension]]\nname = \"quarn-beta\"\nrepo = \"o/quarn-beta\"\n"
                   "description = \"second\"\nofficial = false\nkind = \"script\"\n"});
  start();
  ASSERT_TRUE(screen_has("quarn-beta")) << screen();
  std::vector<std::string> lines;
  std::istringstream in(screen());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 4u) << screen();
  EXPECT_TRUE(lines[0].starts_with(" quarnctl ext browse · 2 entries")) << screen();
  EXPECT_NE(lines[2].find("quarn-alpha            one^[[2J^[]2;owned^G two three"), std::string::npos) << screen();
  EXPECT_TRUE(lines[3].starts_with("  [ ] quarn-beta ")) << screen();
  EXPECT_EQ(tmux({"display-message", "-p", "#{pane_title}"}).out.find("owned"), std::string::npos);
  keys({"q"});
  EXPECT_EQ(result(), "EXIT=0\nicanon\n");
}

TEST_F(BrowseTmux, ASignalFromOutsideStillRestoresTheTerminal) {
  start();
  ASSERT_TRUE(screen_has(" quarnctl ext browse · 2 entries")) << screen();
  // The program is the pane shell's child: end it by its id.
  auto shell = tmux({"list-panes", "-F", "#{pane_pid}"}).out;
  pid_t child = 0;
  std::string kids = slurp("/proc/" + std::string(util::trim_unicode_space(shell)) + "/task/" +
                           std::string(util::trim_unicode_space(shell)) + "/children");
  std::istringstream(kids) >> child;
  ASSERT_GT(child, 0) << kids;
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  EXPECT_EQ(result(), "EXIT=143\nicanon\n");
}

}  // namespace
}  // namespace quarn::test
