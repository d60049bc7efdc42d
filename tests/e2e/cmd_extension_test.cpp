// The extension system through the real binary: the detached daily check,
// exit codes of extensions, and the browse screen on a real terminal (tmux).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/extension/source.h"
#include "cmd_fixture.h"
#include "e2e/e2e_support.h"
#include "support/procfs.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// ---- kills at every step of a change to an extension's folder --------------

// The steps a run of the test build reaches (each "<step>#<n>"), in order.
std::vector<std::string> steps_in(const fs::path& log) {
  std::vector<std::string> out;
  std::istringstream in(slurp(log));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Names in the extension root other than those expected there.
std::vector<std::string> strays(const fs::path& root, const std::string& full) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec)) {
    std::string f = e.path().filename().string();
    if (f != full && f != full + ".lock" && f != "state.toml") out.push_back(f);
  }
  return out;
}

class ExtKills : public ExtE2E {
 protected:
  fs::path root() const { return home.path() / "ext"; }
  fs::path dir(const std::string& n) const { return root() / ("quarn-" + n); }
  fs::path step_log() const { return home.path() / "steps.log"; }
  // The test build, its steps logged or killed at `stop`.
  CliResult cli_at(std::vector<std::string> args, const std::string& stop = {}) {
    auto env = ext_env();
    env["CI"] = "1";
    fs::remove(step_log());
    if (stop.empty()) env["QUARN_TEST_STEP_LOG"] = step_log().string();
    else env["QUARN_TEST_STOP_AT"] = stop;
    return cli(std::move(args), env);
  }
};

// An extension folder of many files, removed by a run killed at any step:
// it is whole in its place or gone, never half there and still listed.
TEST_F(ExtKills, RemoveKilledAtAnyStepLeavesTheExtensionWholeOrGone) {
  constexpr int kFiles = 2000;
  auto plant_big = [&] {
    fs::remove_all(dir("big"));
    plant("big", "#!/bin/sh\necho big\n", "v1.0.0");
    for (int i = 0; i < kFiles; ++i)
      home.write("ext/quarn-big/d" + std::to_string(i % 20) + "/f" + std::to_string(i), "x");
  };
  auto count_files = [&] {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir("big"), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      n += it->is_regular_file() ? 1 : 0;
    return n;
  };
  plant_big();
  ASSERT_EQ(cli_at({"ext", "remove", "big", "-y"}).exit_code, 0);
  const auto steps = steps_in(step_log());
  ASSERT_FALSE(steps.empty());
  for (const auto& stop : steps) {
    SCOPED_TRACE(stop);
    plant_big();
    auto killed = cli_at({"ext", "remove", "big", "-y"}, stop);
    ASSERT_TRUE(killed.signaled && killed.exit_code == 128 + SIGKILL) << killed.exit_code << killed.err;
    // Whole (program, manifest and every file) or not in its place at all.
    if (fs::exists(dir("big"))) EXPECT_EQ(count_files(), kFiles + 2u);
    auto list = cli_at({"ext", "list"});
    EXPECT_EQ(list.out.find("<not found>"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("quarn-big") != std::string::npos, fs::exists(dir("big"))) << list.out;
    // The listing cleared what the dead run left.
    EXPECT_EQ(strays(root(), "quarn-big"), std::vector<std::string>{});
    if (fs::exists(dir("big"))) EXPECT_EQ(cli_at({"ext", "remove", "big", "-y"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(dir("big")));
  }
}

// What an extension keeps beside its program, of every kind, survives an
// upgrade killed at any step, and reaches the upgraded folder with its mode.
TEST_F(ExtKills, UpgradeKilledAtAnyStepKeepsWhatTheExtensionKept) {
  const std::string v1 = "#!/bin/sh\necho v1\n", v2 = "#!/bin/sh\necho v2\n";
  const std::string asset = cli::extension::platform_asset_name("quarn-tool");
  fake.on("GET", "/o/quarn-tool/-/releases/latest",
          {.body = "{\"tag_name\":\"v2.0.0\",\"assets\":[{\"name\":\"" + asset + "\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/tool/v2\"}]}"});
  fake.on("GET", "/dl/tool/v2", {.body = v2, .content_type = "application/octet-stream"});
  struct Kept {
    std::string name;
    fs::file_type type;
    fs::perms mode;
  };
  const std::vector<Kept> kept = {{"data", fs::file_type::directory, fs::perms(0750)},
                                  {"data/db", fs::file_type::regular, fs::perms(0640)},
                                  {"link", fs::file_type::symlink, fs::perms::none},
                                  {"ctl.fifo", fs::file_type::fifo, fs::perms(0600)},
                                  {"daemon.sock", fs::file_type::socket, fs::perms(0700)}};
  // The device and inode of each kept entry but the folder, as planted: a carry by rename keeps them, a copy does not.
  std::map<std::string, std::pair<dev_t, ino_t>> planted;
  auto identity = [&](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::lstat((dir("tool") / name).c_str(), &st), 0) << name;
    return std::pair{st.st_dev, st.st_ino};
  };
  auto plant_tool = [&] {
    fs::remove_all(dir("tool"));
    plant("tool", v1, "v1.0.0");
    home.write("ext/quarn-tool/data/db", "rows");
    fs::permissions(dir("tool") / "data/db", fs::perms(0640));
    fs::permissions(dir("tool") / "data", fs::perms(0750));
    fs::create_symlink("data/db", dir("tool") / "link");
    ASSERT_EQ(::mkfifo((dir("tool") / "ctl.fifo").c_str(), 0600), 0);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = (dir("tool") / "daemon.sock").string();
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    fs::permissions(sock, fs::perms(0700));
    planted.clear();
    for (const auto& k : kept)
      if (k.type != fs::file_type::directory) planted[k.name] = identity(k.name);
  };
  auto expect_kept = [&] {
    for (const auto& k : kept) {
      SCOPED_TRACE(k.name);
      auto st = fs::symlink_status(dir("tool") / k.name);
      ASSERT_EQ(st.type(), k.type);
      if (k.type != fs::file_type::symlink) EXPECT_EQ(st.permissions() & fs::perms::mask, k.mode);
      if (k.type != fs::file_type::directory) EXPECT_EQ(identity(k.name), planted[k.name]) << "copied, not moved";
    }
    EXPECT_EQ(fs::read_symlink(dir("tool") / "link"), "data/db");
    EXPECT_EQ(slurp(dir("tool") / "data/db"), "rows");
  };
  // The program and its manifest are of one installation.
  auto expect_one_installation = [&] {
    const std::string prog = slurp(dir("tool") / "quarn-tool"), manifest = slurp(dir("tool") / "manifest.toml");
    const bool is_v2 = prog == v2;
    EXPECT_TRUE(is_v2 || prog == v1) << prog;
    EXPECT_NE(manifest.find(is_v2 ? "tag = \"v2.0.0\"" : "tag = \"v1.0.0\""), std::string::npos) << manifest;
  };

  plant_tool();
  auto clean = cli_at({"ext", "upgrade", "tool"});
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
  expect_kept();
  // Nothing is left but the extension's own folder: no old installation under
  // a staging name.
  EXPECT_EQ(strays(root(), "quarn-tool"), std::vector<std::string>{});
  const auto steps = steps_in(step_log());
  ASSERT_GE(steps.size(), kept.size());
  for (const auto& stop : steps) {
    SCOPED_TRACE(stop);
    plant_tool();
    auto killed = cli_at({"ext", "upgrade", "tool"}, stop);
    ASSERT_TRUE(killed.signaled && killed.exit_code == 128 + SIGKILL) << killed.exit_code << killed.err;
    auto list = cli_at({"ext", "list"});
    EXPECT_NE(list.out.find("quarn-tool"), std::string::npos) << list.out;
    expect_kept();
    expect_one_installation();
    EXPECT_EQ(strays(root(), "quarn-tool"), std::vector<std::string>{});
    // And the next upgrade completes.
    auto again = cli_at({"ext", "upgrade", "tool"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
    expect_kept();
    EXPECT_EQ(strays(root(), "quarn-tool"), std::vector<std::string>{});
  }
}

// What a run killed between its carry and its swap left is put back by the
// next run, whatever process number the work folder is named for (1 lives
// for ever in a container; the folder's lock tells, and nobody holds it).
TEST_F(ExtKills, AnEndedRunsCarriedSettingsGoBackWhateverItsPid) {
  plant("tool", "#!/bin/sh\ncat \"$(dirname \"$0\")/settings.json\"\n", "v1.0.0");
  const std::string run = "ext/.quarnctl-staging/1-0badf00d";
  home.write(run + "/target", "quarn-tool");
  home.write(run + "/new/quarn-tool", "#!/bin/sh\necho v2\n");
  home.write(run + "/new/settings.json", "{\"theme\":\"dark\"}\n");
  // Its journal: the settings' move, by their identity.
  struct stat st {};
  ASSERT_EQ(::lstat((home.path() / run / "new/settings.json").c_str(), &st), 0);
  home.write(run + "/journal", "moved " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
                                   " settings.json" + std::string(1, '\0'));
  auto r = cli_at({"tool"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"theme\":\"dark\"}\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(root() / ".quarnctl-staging"));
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
  // status and whether the terminal is back in canonical mode, and the
  // terminal's settings before and after (stty -g). No core is left by a
  // SIGQUIT.
  void start() {
    std::string cmd =
        "ulimit -c 0; stty -g > '" + stty_before().string() + "'; cd '" + repo.str() + "' && env HOME='" + home.str() +
        "' QUARN_EXTENSIONS_DIR='" + (home.path() / "ext").string() + "' QUARN_REGISTRY_URL='" + fake.base_url() +
        "/registry.toml' CI=1 '" + quarn_bin() + "' ext browse; echo \"EXIT=$?\" > '" + done().string() +
        ".tmp'; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon' >> '" + done().string() + ".tmp'; stty -g > '" +
        stty_after().string() + "'; mv '" + done().string() + ".tmp' '" + done().string() + "'; sleep 600";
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
  fs::path stty_before() const { return home.path() / "stty-before"; }
  fs::path stty_after() const { return home.path() / "stty-after"; }
  // Whether the pane is on the alternate screen, and whether its cursor shows.
  std::string screen_and_cursor() {
    return std::string(util::trim_unicode_space(tmux({"display-message", "-p", "#{alternate_on} #{cursor_flag}"}).out));
  }
  // The browser: the pane shell's child.
  pid_t browser_pid() {
    const std::string shell(util::trim_unicode_space(tmux({"list-panes", "-F", "#{pane_pid}"}).out));
    if (shell.empty() || shell.find_first_not_of("0123456789") != std::string::npos) return 0;
    return first_child(static_cast<pid_t>(std::stol(shell)));
  }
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
  EXPECT_NE(screen().find("> [ ] ★ quarn-alpha            first one  ⭐5"), std::string::npos) << screen();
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
  const pid_t child = browser_pid();
  ASSERT_GT(child, 0) << "the pane's shell has no child: the browser is not running";
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  EXPECT_EQ(result(), "EXIT=143\nicanon\n");
}

struct BrowseEnding {
  int sig;
  const char* result;  // what the pane's shell records
};

void PrintTo(const BrowseEnding& c, std::ostream* os) { *os << ::sigabbrev_np(c.sig); }

class BrowseTmuxEnding : public BrowseTmux, public ::testing::WithParamInterface<BrowseEnding> {};

// Whatever signal from outside ends the browser, it gives the terminal back
// as it found it (the alternate screen left, the cursor shown, every setting
// of the terminal as before) and ends by that very signal.
TEST_P(BrowseTmuxEnding, GivesTheTerminalBackAndEndsByTheSignal) {
  const auto [sig, expected] = GetParam();
  start();
  ASSERT_TRUE(screen_has(" quarnctl ext browse · 2 entries")) << screen();
  ASSERT_EQ(screen_and_cursor(), "1 0");
  const pid_t child = browser_pid();
  ASSERT_GT(child, 0) << "the pane's shell has no child: the browser is not running";
  ASSERT_EQ(::kill(child, sig), 0);
  EXPECT_EQ(result(), expected);
  EXPECT_EQ(screen_and_cursor(), "0 1");
  const std::string before = slurp(stty_before());
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(slurp(stty_after()), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, BrowseTmuxEnding,
                         ::testing::Values(BrowseEnding{SIGTERM, "EXIT=143\nicanon\n"},
                                           BrowseEnding{SIGINT, "EXIT=130\nicanon\n"},
                                           BrowseEnding{SIGHUP, "EXIT=129\nicanon\n"},
                                           BrowseEnding{SIGQUIT, "EXIT=131\nicanon\n"}),
                         [](const auto& info) { return std::string(::sigabbrev_np(info.param.sig)); });

}  // namespace
}  // namespace quarn::test
