// Commands under what the environment brings: a kill at a step the seed
// picks, Ctrl-C to the process group, a file-size limit below the output, an
// address-space limit with /dev/zero as every input, FIFOs, sockets and
// dangling links in the folders a command walks or replaces, endless pages,
// and a second run at once. Each case checks what a user relies on: a clear
// error or the signal's own end, nothing half made that a later run takes as
// whole, nothing lost, no temporary left, memory within the bounds.
//
// Seeds are fixed (three by default, some 20 s on an 8-core machine);
// QUARN_PROPERTY_SEEDS=N runs N of them, for longer runs by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cli/extension/source.h"
#include "e2e/cmd_fixture.h"
#include "support/concurrency.h"
#include "util/process.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint32_t> seeds() {
  int n = 3;
  if (const char* v = std::getenv("QUARN_PROPERTY_SEEDS"); v && *v) n = std::max(1, std::atoi(v));
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(0x5eed0000u + static_cast<std::uint32_t>(i) * 7919u);
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

template <class Fn>
bool eventually(Fn&& ready, std::chrono::seconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return ready();
}

// The things no command of ours made and every command must walk past and
// keep: a FIFO (opening it for reading would block), a socket and a link
// to nowhere.
const std::vector<std::string> kHazards = {"h.fifo", "h.sock", "h.dangling"};

void plant_hazards(const fs::path& dir) {
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "h.fifo").c_str(), 0600), 0) << dir;
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = (dir / "h.sock").string();
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::copy(sock.begin(), sock.end(), addr.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  fs::create_symlink("nowhere/at/all", dir / "h.dangling");
}

void expect_hazards_kept(const fs::path& dir) {
  EXPECT_EQ(fs::symlink_status(dir / "h.fifo").type(), fs::file_type::fifo) << dir;
  EXPECT_EQ(fs::symlink_status(dir / "h.sock").type(), fs::file_type::socket) << dir;
  EXPECT_EQ(fs::symlink_status(dir / "h.dangling").type(), fs::file_type::symlink) << dir;
}

bool is_hazard(const std::string& name) { return std::find(kHazards.begin(), kHazards.end(), name) != kHazards.end(); }

// Every name under `dir` (relative, links not followed), hazards left out.
std::vector<std::string> names_under(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (is_hazard(it->path().filename().string())) continue;
    out.push_back(fs::relative(it->path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string trace(const CliResult& r) {
  return fmt::format("exit {}{}\nout: {}\nerr: {}", r.exit_code, r.signaled ? " (signal)" : "", r.out.substr(0, 400),
                     r.err.substr(0, 400));
}

struct GroupEnd {
  int status = 0;
  std::string out;
};

// Runs argv in a process group of its own, as a terminal's foreground job;
// `during` gets the group's id while it lives.
GroupEnd run_group(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const fs::path& scratch, const std::function<void(pid_t)>& during,
                   const std::optional<fs::path>& cwd = std::nullopt) {
  std::vector<std::string> envs;
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  const fs::path out = scratch / ".group-out";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def, none;
  sigemptyset(&def);
  for (int s : {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE, SIGTERM}) sigaddset(&def, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  GroupEnd e;
  EXPECT_EQ(rc, 0) << argv[0];
  if (rc != 0) return e;
  during(pid);
  while (::waitpid(pid, &e.status, 0) < 0 && errno == EINTR) {}
  ::kill(-pid, SIGKILL);
  e.out = slurp(out);
  fs::remove(out);
  return e;
}

class EnvProperty : public CmdFixture {
 protected:
  std::map<std::string, std::string> env_with_token() const {
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    return env;
  }
  // The test build under `limits` (shell words such as "ulimit -f 8"), its
  // standard input from `in` (a path).
  CliResult limited(const std::string& limits, const std::vector<std::string>& args,
                    const std::string& in = "/dev/null", std::map<std::string, std::string> extra = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c", limits + " && exec \"$0\" \"$@\" <\"$QUARN_E2E_IN\"",
                                     quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = env_with_token();
    env["QUARN_E2E_IN"] = in;
    for (auto& [k, v] : extra) env[k] = v;
    return run_program(argv, env, {}, repo.str());
  }
};

// ---- a kill at any step of a change to an extension's folder ---------------

class EnvExtensionKills : public EnvProperty {
 protected:
  fs::path root() const { return home.path() / "ext"; }
  fs::path dir(const std::string& n) const { return root() / ("quarn-" + n); }
  fs::path step_log() const { return home.path() / "steps.log"; }
  std::map<std::string, std::string> ext_env() const {
    return {{"QUARN_EXTENSIONS_DIR", root().string()},
            {"QUARN_REGISTRY_URL", fake.base_url() + "/registry.toml"},
            {"CI", "1"}};
  }
  void plant(const std::string& n, const std::string& script, const std::string& tag) {
    auto p = home.write("ext/quarn-" + n + "/quarn-" + n, script);
    ::chmod(p.c_str(), 0755);
    home.write("ext/quarn-" + n + "/manifest.toml",
               "[extension]\nname = \"quarn-" + n +
                   "\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\nrepo = \"quarn-" + n + "\"\ntag = \"" + tag +
                   "\"\npinned = false\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"" + p.string() + "\"\n");
  }
  // The extension with data of its own and the hazards inside it.
  void plant_full(const std::string& n, const std::string& script, std::mt19937& rng) {
    fs::remove_all(dir(n));
    plant(n, script, "v1.0.0");
    const int files = 50 + static_cast<int>(rng() % 400);
    for (int i = 0; i < files; ++i) home.write(fmt::format("ext/quarn-{}/d{}/f{}", n, i % 7, i), "x");
    home.write("ext/quarn-" + n + "/data/db", "rows");
    plant_hazards(dir(n));
    plant_hazards(dir(n) / "data");
  }
  CliResult run_at(std::vector<std::string> args, const std::string& stop = {}) {
    auto env = ext_env();
    fs::remove(step_log());
    if (stop.empty()) env["QUARN_TEST_STEP_LOG"] = step_log().string();
    else env["QUARN_TEST_STOP_AT"] = stop;
    return cli(std::move(args), env);
  }
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    std::istringstream in(slurp(step_log()));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The test build killed once it has deleted `k` files of the extension's
  // folders (or left alone should it end first).
  CliResult killed_at_deletion(const std::vector<std::string>& args, int k) {
    int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(in, 0);
    for (int d = 0; d < 7; ++d) ::inotify_add_watch(in, (dir("tool") / fmt::format("d{}", d)).c_str(), IN_DELETE);
    auto env = env_with_token();
    for (auto& [key, v] : ext_env()) env[key] = v;
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto e = run_group(argv, env, home.path(), [&](pid_t pid) {
      int seen = 0;
      char buf[8192];
      while (seen < k && !ended(pid)) {
        pollfd p{in, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
          for (char* at = buf; at < buf + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            ++seen;
      }
      if (seen >= k) ::kill(pid, SIGKILL);
    });
    ::close(in);
    CliResult r;
    r.signaled = WIFSIGNALED(e.status);
    r.exit_code = r.signaled ? 128 + WTERMSIG(e.status) : WEXITSTATUS(e.status);
    r.out = e.out;
    return r;
  }
  // Whether the child `pid` has ended (a zombie not yet reaped).
  static bool ended(pid_t pid) {
    const std::string stat = slurp(fmt::format("/proc/{}/stat", pid));
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
  }
  // Names in the root other than the extension, its lock, the state and the hazards.
  std::vector<std::string> strays(const std::string& full) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root(), ec)) {
      const std::string f = e.path().filename().string();
      if (f != full && f != full + ".lock" && f != "state.toml" && !is_hazard(f)) out.push_back(f);
    }
    return out;
  }
};

struct ExtChange {
  const char* name;
  std::vector<std::string> args;
  bool removes;  // the change removes the extension (else upgrades it to v2)
};

TEST_F(EnvExtensionKills, AKillAtASeededStepLeavesTheExtensionWholeAndTheNextRunFinishes) {
  const std::string v1 = "#!/bin/sh\necho v1\n", v2 = "#!/bin/sh\necho v2\n";
  const std::string asset = cli::extension::platform_asset_name("quarn-tool");
  fake.on("GET", "/o/quarn-tool/-/releases/latest",
          {.body = "{\"tag_name\":\"v2.0.0\",\"assets\":[{\"name\":\"" + asset + "\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/tool/v2\"}]}"});
  fake.on("GET", "/dl/tool/v2", {.body = v2, .content_type = "application/octet-stream"});
  plant_hazards(root());
  const std::vector<ExtChange> changes = {
      {"remove", {"ext", "remove", "tool", "-y"}, true},
      {"upgrade", {"ext", "upgrade", "tool"}, false},
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    for (const auto& c : changes) {
      SCOPED_TRACE(fmt::format("seed {:#x}, {}", seed, c.name));
      // An untroubled run first: it must finish with the hazards in place.
      plant_full("tool", v1, rng);
      auto clean = run_at(c.args);
      ASSERT_EQ(clean.exit_code, 0) << trace(clean);
      if (c.removes) EXPECT_FALSE(fs::exists(fs::symlink_status(dir("tool"))));
      else {
        EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
        expect_hazards_kept(dir("tool"));
        expect_hazards_kept(dir("tool") / "data");
        EXPECT_EQ(slurp(dir("tool") / "data/db"), "rows");
      }
      // A kill at a step the seam announces; for a removal also one at the
      // k-th file deleted, which needs no step of the program's own.
      const auto all = steps();
      if (!c.removes) ASSERT_FALSE(all.empty()) << "an upgrade announces its steps";
      const std::string stop = all.empty() ? "" : all[rng() % all.size()];
      struct Kill {
        std::string at;
        std::function<CliResult()> run;
      };
      std::vector<Kill> kills;
      if (!stop.empty()) kills.push_back({"step " + stop, [&] { return run_at(c.args, stop); }});
      if (c.removes) {
        const int k = 1 + static_cast<int>(rng() % 40);
        kills.push_back({fmt::format("deletion #{}", k), [&, k] { return killed_at_deletion(c.args, k); }});
      }
      for (const auto& kill : kills) {
        SCOPED_TRACE("killed at " + kill.at);
        plant_full("tool", v1, rng);
        const auto before = names_under(dir("tool"));
        auto killed = kill.run();
        ASSERT_TRUE(killed.signaled && killed.exit_code == 128 + SIGKILL) << trace(killed);
        // The next look sees one whole installation or none, and clears the dead run's leftovers.
        auto list = run_at({"ext", "list"});
        EXPECT_EQ(list.exit_code, 0) << trace(list);
        EXPECT_EQ(list.out.find("<not found>"), std::string::npos) << list.out;
        const bool present = fs::exists(fs::symlink_status(dir("tool")));
        EXPECT_EQ(list.out.find("quarn-tool") != std::string::npos, present) << list.out;
        EXPECT_EQ(strays("quarn-tool"), std::vector<std::string>{});
        expect_hazards_kept(root());
        if (!c.removes) ASSERT_TRUE(present) << "an upgrade never takes the extension away";
        if (present) {
          EXPECT_EQ(names_under(dir("tool")), before) << "half an extension left in place";
          expect_hazards_kept(dir("tool"));
          expect_hazards_kept(dir("tool") / "data");
          const std::string prog = slurp(dir("tool") / "quarn-tool"), manifest = slurp(dir("tool") / "manifest.toml");
          EXPECT_TRUE(prog == v1 || prog == v2) << prog;
          EXPECT_NE(manifest.find(prog == v2 ? "tag = \"v2.0.0\"" : "tag = \"v1.0.0\""), std::string::npos) << manifest;
          // And the next run of the same change finishes.
          auto again = run_at(c.args);
          EXPECT_EQ(again.exit_code, 0) << trace(again);
          if (c.removes) EXPECT_FALSE(fs::exists(fs::symlink_status(dir("tool"))));
          else EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
        }
        EXPECT_EQ(strays("quarn-tool"), std::vector<std::string>{});
      }
    }
  }
}

// ---- Ctrl-C to the process group during an extension -----------------------

TEST_F(EnvProperty, CtrlCDuringAnExtensionStopsTheCallingLoop) {
  auto bash = util::find_on_path("bash");
  if (!bash) GTEST_SKIP() << "bash is not installed";
  const fs::path mark = home.path() / "started";
  auto p =
      home.write("ext/quarn-slp/quarn-slp", "#!/bin/sh\n[ -e \"$MARK\" ] && exit 0\n: > \"$MARK\"\nexec sleep 120\n");
  ::chmod(p.c_str(), 0755);
  std::map<std::string, std::string> env = {{"HOME", home.str()},
                                            {"QUARN_EXTENSIONS_DIR", (home.path() / "ext").string()},
                                            {"CI", "1"},
                                            {"Q", quarn_bin()},
                                            {"MARK", mark.string()}};
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  const std::vector<std::string> words = {"slp", "ext exec slp"};
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto seed = all[i];
    std::mt19937 rng(seed);
    // Every way once, then ways the seed picks.
    const std::string how = words[(i < words.size() ? i : rng()) % words.size()];
    const int loops = 2 + static_cast<int>(rng() % 4);
    SCOPED_TRACE(fmt::format("seed {:#x}: {} in a loop of {}", seed, how, loops));
    fs::remove(mark);
    auto e = run_group(
        {*bash, "-c",
         fmt::format("for i in $(seq {}); do \"$Q\" {}; echo \"iter $i rc=$?\"; done; echo finished", loops, how)},
        env, home.path(), [&](pid_t group) {
          ASSERT_TRUE(eventually([&] { return fs::exists(mark); })) << "the extension never started";
          ::kill(-group, SIGINT);
        });
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGINT)
        << "the shell went on: " << e.status << " " << e.out;
    EXPECT_EQ(e.out, "");
  }
}

// ---- writes past a file-size limit ----------------------------------------

struct Writer {
  const char* name;
  std::vector<std::string> args;
  std::string folder;  // relative to the working copy: where it writes
  std::string target;  // the file it replaces there, or empty
  std::string error;   // a part of its error (an item's line of a download names no cause)
};

TEST_F(EnvProperty, AFileSizeLimitBelowTheOutputIsAWriteErrorThatLeavesNothing) {
  const std::size_t big = 210000;
  std::string b64;
  for (std::size_t i = 0; i < big / 3; ++i) b64 += "cXFx";
  fake.on("GET", "/g/r/-/git/contents/blob.bin",
          Reply{.body = R"({"type":"blob","path":"blob.bin","content":")" + b64 + R"("})"});
  fake.on(
      "GET", "/g/r/-/git/archive/HEAD",
      Reply{.body = std::string("\x1f\x8b\x08\x00", 4) + std::string(big, 'g'), .content_type = "application/gzip"});
  fake.on("GET", "/g/r/-/releases/tags/v1",
          Reply{.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"asset.bin"}]})"});
  fake.on("GET", "/g/r/-/releases/download/v1/asset.bin",
          Reply{.body = std::string(big, 'a'), .content_type = "application/octet-stream"});
  fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
  fake.on("GET", "/o/g/r/-/git/contents/skills",
          Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"});
  fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
          Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"},)"
                        R"({"name":"data.bin","path":"skills/pdf/data.bin","type":"blob"}]})"});
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
          Reply{.body = "---\nname: pdf\ndescription: d\n---\n", .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/data.bin",
          Reply{.body = std::string(big, 'd'), .content_type = "application/octet-stream"});
  const std::string a(40, 'a'), b(40, 'b');
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + a + R"("})"});
  fake.on("GET", "/g/r/-/git/commits/topic", Reply{.body = R"({"sha":")" + b + R"("})"});
  fake.on("GET", "/g/r/-/git/archive-compare-changed-files/" + a + ".." + b,
          Reply{.body = std::string("\x1f\x8b", 2) + std::string(big, 'c'), .content_type = "application/gzip"});
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","body":")" + std::string(big, 'i') + R"("})"});
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = "[]"});
  const std::string proj = (repo.path() / "proj").string();
  const std::vector<Writer> writers = {
      {"commit changed-files -o",
       {"commit", "changed-files", "main..topic", "-o", "out/c.tar.gz"},
       "out",
       "c.tar.gz",
       std::strerror(EFBIG)},
      {"issue download", {"issue", "download", "7"}, ".issues", "7.md", std::strerror(EFBIG)},
      {"download --files",
       {"download", "--files", "blob.bin", "--local-dir", "out"},
       "out",
       "blob.bin",
       "  ✗ blob.bin: 写文件 out/blob.bin 失败"},
      {"download archive -o",
       {"download", "archive", "-o", "out/a.tar.gz"},
       "out",
       "a.tar.gz",
       fmt::format("错误: 写文件 out/a.tar.gz 失败: {}", std::strerror(EFBIG))},
      {"release download",
       {"release", "download", "v1", "asset.bin", "-o", "out"},
       "out",
       "asset.bin",
       fmt::format("错误: 写文件 out/asset.bin 失败: {}", std::strerror(EFBIG))},
      {"release download -p",
       {"release", "download", "v1", "-p", "*.bin", "-o", "out"},
       "out",
       "asset.bin",
       fmt::format("错误: 写文件 out/asset.bin 失败: {}", std::strerror(EFBIG))},
      {"skill install",
       {"skill", "install", "o/g/r", "--dir", proj, "--agent", "claude-code"},
       "proj",
       "",
       fmt::format("写临时文件失败：")},
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    for (const auto& w : writers) {
      // Anywhere below the output: nothing, a block, or most of it.
      const unsigned kib = static_cast<unsigned>(rng() % (big / 1024 - 8));
      SCOPED_TRACE(fmt::format("seed {:#x}, {}, ulimit -f {}", seed, w.name, kib));
      fs::remove_all(repo.path() / w.folder);
      fs::remove_all(home.path() / ".agents");
      plant_hazards(repo.path() / w.folder);
      if (!w.target.empty()) repo.write(w.folder + "/" + w.target, "previous");
      const auto before = names_under(repo.path() / w.folder);
      auto r = limited(fmt::format("ulimit -f {}", kib), w.args);
      EXPECT_FALSE(r.signaled) << trace(r);
      EXPECT_EQ(r.exit_code, 1) << trace(r);
      EXPECT_NE(r.err.find(w.error), std::string::npos) << trace(r);
      if (!w.target.empty()) EXPECT_EQ(repo.read(w.folder + "/" + w.target).value_or("<none>"), "previous");
      // No temporary, no staging, no half skill.
      auto after = names_under(repo.path() / w.folder);
      if (w.target.empty()) std::erase_if(after, [](const std::string& n) { return n == ".agents"; });
      EXPECT_EQ(after, w.target.empty() ? std::vector<std::string>{} : before);
      expect_hazards_kept(repo.path() / w.folder);
      for (const auto& n : names_under(home.path() / ".agents"))
        EXPECT_TRUE(n == ".skill-lock.json" || n == ".skill-lock.json.lock") << n;
    }
  }
}

// ---- /dev/zero as every file and standard input, under ulimit -v ----------

struct Reader {
  std::vector<std::string> args;  // "{}" stands for the file read
  bool from_stdin;                // the input is standard input (args name none)
};

TEST_F(EnvProperty, DevZeroAsEveryInputEndsWithAClearErrorWithinTheAddressSpace) {
  const std::vector<Reader> readers = {
      {{"alias", "import", "{}"}, false},
      {{"alias", "import"}, true},
      {{"alias", "set", "x", "-"}, true},
      {{"gpg-key", "add", "{}"}, false},
      {{"gpg-key", "add"}, true},
      {{"api", "/x", "--input", "{}"}, false},
      {{"api", "/x", "--input", "-"}, true},
      {{"issue", "comment", "1", "--body-file", "{}"}, false},
      {{"issue", "comment", "1", "--body-file", "-"}, true},
      {{"pr", "comment", "1", "--body-file", "{}"}, false},
      {{"pr", "review", "1", "--approve", "--body-file", "-"}, true},
      {{"auth", "login", "--with-token"}, true},
      {{"release", "create", "-t", "v1", "-n", "v1", "--notes-file", "{}"}, false},
      {{"mission", "view", "config", "set", "m", "--file", "{}"}, false},
      {{"mission", "view", "config", "set", "m", "--stdin"}, true},
      {{"gpg-key", "delete", "7"}, true},
      {{"auth", "gitcredential", "get"}, true},
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    // 1 to 2 GiB of address space: far below what an unbounded read takes.
    const unsigned kib = 1048576 + static_cast<unsigned>(rng() % 1048576);
    for (const auto& c : readers) {
      std::vector<std::string> args;
      for (const auto& a : c.args) args.push_back(a == "{}" ? "/dev/zero" : a);
      SCOPED_TRACE(fmt::format("seed {:#x}, ulimit -v {}: {}", seed, kib, fmt::join(args, " ")));
      auto r = limited(fmt::format("ulimit -v {}", kib), args, c.from_stdin ? "/dev/zero" : "/dev/null");
      EXPECT_FALSE(r.signaled) << trace(r);
      EXPECT_EQ(r.exit_code, 1) << trace(r);
      EXPECT_TRUE(r.err.starts_with("错误: ")) << trace(r);
      EXPECT_NE(r.err.find("超过"), std::string::npos) << trace(r);
      EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << trace(r);
    }
  }
  EXPECT_EQ(fake.request_count(), 0u) << "a refused input sends nothing";
  EXPECT_FALSE(fs::exists(home.path() / ".quarn/aliases.toml"));
}

// ---- list commands against a server whose pages never repeat -------------

std::string repo_page(long n) {
  std::string body = "[";
  for (int i = 0; i < 100; ++i) {
    const long id = n * 100 + i;
    body += fmt::format(
        R"({}{{"id":"{}","path":"g/r{}","name":"r{}","description":"a repository among many, new on every page",)"
        R"("star_count":{},"languages":{{"language":"C++"}},"last_updated_at":{{"time":"2025-01-02T03:04:05Z",)"
        R"("valid":true}}}})",
        i ? "," : "", id, id, id, id % 1000);
  }
  return body + "]";
}

TEST_F(EnvProperty, EndlessPagesEndAtTheWalksBoundWithinTheAddressSpace) {
  std::atomic<long> served{0};
  // Far past every bound the platform gives up, so a walk without one ends.
  fake.on("GET", "/user/stared-repos", [&served](const RecordedRequest&) {
    const long n = ++served;
    return Reply{.body = n > 40000 ? "[]" : repo_page(n)};
  });
  const std::vector<std::vector<std::string>> lists = {
      {"--json", "user", "starred-repos"},
      {"api", "/user/stared-repos", "--paginate"},
  };
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::mt19937 rng(all[i]);
    // Every list once, then lists the seed picks.
    const auto& args = i < lists.size() ? lists[i] : lists[rng() % lists.size()];
    const unsigned kib = 786432 + static_cast<unsigned>(rng() % 524288);
    SCOPED_TRACE(fmt::format("seed {:#x}, ulimit -v {}: {}", all[i], kib, fmt::join(args, " ")));
    served = 0;
    auto r = limited(fmt::format("ulimit -v {}", kib), args);
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("超过上限"), std::string::npos) << trace(r);
    EXPECT_LT(served.load(), 40000) << "the walk never stopped";
  }
}

// ---- a second run at once: an entry that changed while a run downloaded ----

TEST_F(EnvProperty, AnUpdateNeverWritesBackAnEntryChangedWhileItDownloaded) {
  const std::string skill_md = "---\nname: pdf\ndescription: d\n---\n# PDF\n";
  const std::string proj = (repo.path() / "proj").string();
  auto serve = [&](const std::string& sha) {
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"}).optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":")" + sha +
                          R"("},{"name":"notes.txt","path":"skills/pdf/notes.txt","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/notes.txt", Reply{.body = "notes", .content_type = "text/plain"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/SKILL.md", Reply{.body = skill_md, .content_type = "text/plain"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/notes.txt", Reply{.body = "old", .content_type = "text/plain"})
        .optional();
  };
  auto in_proj = [&](std::vector<std::string> a) {
    for (const std::string& x : {std::string("--dir"), proj, std::string("--agent"), std::string("claude-code")})
      a.push_back(x);
    return a;
  };
  auto lock = [&] { return home.read(".agents/.skill-lock.json").value_or("<none>"); };
  struct Meanwhile {
    const char* name;
    std::function<void()> act;
    std::string skill_md_has;
  };
  const std::vector<Meanwhile> meanwhile = {
      {"a forced install pins another ref",
       [&] {
         auto r = cli(in_proj({"skill", "install", "o/g/r", "pdf", "--pin", "v0", "--force"}));
         EXPECT_EQ(r.exit_code, 0) << trace(r);
       },
       "quarn-pinned: v0"},
      {"another tool adds a member to the entry",
       [&] {
         std::string l = lock();
         const auto at = l.find("\"files\"");
         ASSERT_NE(at, std::string::npos) << l;
         l.insert(at, "\"note\": \"theirs\", ");
         home.write(".agents/.skill-lock.json", l);
       },
       "quarn-ref: v1"},
  };
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto seed = all[i];
    std::mt19937 rng(seed);
    // Every change once, then changes the seed picks.
    const auto& m = meanwhile[(i < meanwhile.size() ? i : rng()) % meanwhile.size()];
    SCOPED_TRACE(fmt::format("seed {:#x}: meanwhile {}", seed, m.name));
    fs::remove_all(proj);
    fs::remove_all(home.path() / ".agents");
    serve("s1");
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", Reply{.body = skill_md, .content_type = "text/plain"});
    auto first = cli(in_proj({"skill", "install", "o/g/r", "pdf"}));
    ASSERT_EQ(first.exit_code, 0) << trace(first);

    // The remote SKILL.md changed; the update's download of it waits.
    serve("s9");
    auto reached = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    auto go = release->get_future().share();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", [reached, go, skill_md](const RecordedRequest&) {
      try {
        reached->set_value();
      } catch (const std::future_error&) {}
      go.wait_for(120s);
      return Reply{.body = skill_md, .content_type = "text/plain"};
    });
    auto reached_f = reached->get_future();
    CliResult held;
    std::thread t([&] { held = cli(in_proj({"skill", "update", "pdf"})); });
    const bool ok = reached_f.wait_for(60s) == std::future_status::ready;
    if (ok) m.act();
    const std::string lock_meanwhile = lock();
    release->set_value();
    t.join();
    ASSERT_TRUE(ok) << "the update never downloaded";
    EXPECT_EQ(held.exit_code, 0) << trace(held);
    EXPECT_NE(held.out.find("其间已被改动"), std::string::npos) << trace(held);
    EXPECT_EQ(lock(), lock_meanwhile) << "the entry was written back";
    EXPECT_NE(slurp(repo.path() / "proj/.agents/skills/pdf/SKILL.md").find(m.skill_md_has), std::string::npos);
    EXPECT_EQ(names_under(repo.path() / "proj/.agents"),
              (std::vector<std::string>{"skills", "skills/pdf", "skills/pdf/SKILL.md", "skills/pdf/notes.txt"}));
  }
}

// ---- the configuration's writers: at once, and under a file-size limit -----

TEST_F(EnvProperty, ConfigurationWritersAtOnceLoseNothingAndALimitChangesNothing) {
  const fs::path dot = home.path() / ".quarn";
  plant_hazards(dot);
  auto leftovers = [&] {
    std::vector<std::string> out;
    for (const auto& n : names_under(dot))
      if (n != "config.toml" && !n.ends_with(".lock")) out.push_back(n);
    return out;
  };
  int next = 0;
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    const int runs = 3 + static_cast<int>(rng() % 5);
    SCOPED_TRACE(fmt::format("seed {:#x}: {} writers at once", seed, runs));
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> names;
    for (int i = 0; i < runs; ++i) {
      if (rng() % 3 == 0) {
        commands.push_back({"config", "set", "git_protocol", "https"});
      } else {
        names.push_back(fmt::format("a{}", next++));
        commands.push_back({"alias", "set", names.back(), "issue list"});
      }
    }
    Meeting start(runs);
    std::vector<CliResult> results(commands.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < commands.size(); ++i)
      threads.emplace_back([&, i] {
        start.arrive();
        results[i] = cli(commands[i]);
      });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r.exit_code, 0) << trace(r);
    auto list = cli({"alias", "list"});
    EXPECT_EQ(list.exit_code, 0) << trace(list);
    for (const auto& n : names) EXPECT_NE(list.out.find(n), std::string::npos) << n << " was lost:\n" << list.out;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    expect_hazards_kept(dot);

    // No room to write at all: the file stays as it was, and nothing is left beside it.
    const std::string before = slurp(dot / "config.toml");
    const std::vector<std::vector<std::string>> writes = {{"alias", "set", fmt::format("z{}", next++), "issue list"},
                                                          {"alias", "delete", names.empty() ? "a0" : names[0]},
                                                          {"config", "set", "git_protocol", "https"}};
    const auto& w = writes[rng() % writes.size()];
    SCOPED_TRACE(fmt::format("ulimit -f 0: {}", fmt::join(w, " ")));
    auto r = limited("ulimit -f 0", w);
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << trace(r);
    EXPECT_EQ(slurp(dot / "config.toml"), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    expect_hazards_kept(dot);
  }
}

// ---- a skill run killed at a download the seed picks ------------------------

TEST_F(EnvProperty, ASkillRunKilledWhileDownloadingLeavesNothingTakenAsWholeAndTheNextRunFinishes) {
  const std::string proj = (repo.path() / "proj").string();
  const fs::path agents = repo.path() / "proj/.agents";
  auto lock = [&] { return home.read(".agents/.skill-lock.json").value_or("<none>"); };
  std::atomic<pid_t> running{0};
  std::atomic<int> served{0}, kill_at{0};
  // pdf: SKILL.md and `files` more; the kill_at-th file asked is answered
  // only by killing the run that asked.
  auto serve = [&](int files, const std::string& sha) {
    std::string entries = R"({"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":")" + sha + R"("})";
    for (int i = 0; i < files; ++i)
      entries += fmt::format(R"(,{{"name":"f{0}","path":"skills/pdf/f{0}","type":"blob","sha":"{1}"}})", i, sha);
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"}).optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf", Reply{.body = R"({"entries":[)" + entries + "]}"}).optional();
    auto answer = [&, sha](const RecordedRequest& q) {
      if (++served == kill_at.load()) {
        eventually([&] { return running.load() > 0; });
        ::kill(running.load(), SIGKILL);
      }
      return Reply{.body = q.path.ends_with("SKILL.md") ? "---\nname: pdf\ndescription: " + sha + "\n---\n" : sha,
                   .content_type = "text/plain"};
    };
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", answer).optional();
    for (int i = 0; i < files; ++i)
      fake.on("GET", fmt::format("/o/g/r/-/git/raw/v1/skills/pdf/f{}", i), answer).optional();
  };
  auto run_killed = [&](std::vector<std::string> args) {
    for (const std::string& x : {std::string("--dir"), proj, std::string("--agent"), std::string("claude-code")})
      args.push_back(x);
    auto env = env_with_token();
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    running = 0;
    auto e = run_group(
        argv, env, home.path(), [&](pid_t pid) { running = pid; }, repo.path());
    return e;
  };
  auto in_proj = [&](std::vector<std::string> a) {
    for (const std::string& x : {std::string("--dir"), proj, std::string("--agent"), std::string("claude-code")})
      a.push_back(x);
    return a;
  };
  auto expect_whole = [&](int files, const std::string& sha) {
    std::vector<std::string> want = {"skills", "skills/pdf", "skills/pdf/SKILL.md"};
    for (int i = 0; i < files; ++i) want.push_back(fmt::format("skills/pdf/f{}", i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_under(agents), want);
    for (int i = 0; i < files; ++i) EXPECT_EQ(slurp(agents / fmt::format("skills/pdf/f{}", i)), sha);
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    for (const bool update : {false, true}) {
      const int files = 3 + static_cast<int>(rng() % 12);
      SCOPED_TRACE(fmt::format("seed {:#x}, {} of {} files", seed, update ? "update" : "install", files + 1));
      fs::remove_all(proj);
      fs::remove_all(home.path() / ".agents");
      kill_at = 0;
      served = 0;
      serve(files, "s1");
      if (update) {
        auto first = cli(in_proj({"skill", "install", "o/g/r", "pdf"}));
        ASSERT_EQ(first.exit_code, 0) << trace(first);
        serve(files, "s9");
      }
      const std::string lock_before = lock();
      kill_at = 1 + static_cast<int>(rng() % (files + 1));
      served = 0;
      SCOPED_TRACE(fmt::format("killed at file #{}", kill_at.load()));
      auto e = run_killed(update ? std::vector<std::string>{"skill", "update", "pdf"}
                                 : std::vector<std::string>{"skill", "install", "o/g/r", "pdf"});
      ASSERT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGKILL) << e.status << e.out;
      // Nothing of this run is taken as whole: the entry and the skill in place are the earlier ones.
      EXPECT_EQ(lock(), lock_before);
      if (update) {
        EXPECT_EQ(slurp(agents / "skills/pdf/f0"), "s1");
      } else {
        EXPECT_FALSE(fs::exists(agents / "skills/pdf"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "proj/.claude/skills/pdf")));
      }
      // The next run finishes and clears what the dead one left.
      kill_at = 0;
      const std::string sha = update ? "s9" : "s1";
      auto again = cli(in_proj(update ? std::vector<std::string>{"skill", "update", "pdf"}
                                      : std::vector<std::string>{"skill", "install", "o/g/r", "pdf"}));
      EXPECT_EQ(again.exit_code, 0) << trace(again);
      expect_whole(files, sha);
    }
  }
}

}  // namespace
}  // namespace quarn::test
