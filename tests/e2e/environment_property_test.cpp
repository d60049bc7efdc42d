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
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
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
#include "e2e/e2e_support.h"
#include "support/concurrency.h"
#include "support/process_group.h"
#include "support/procfs.h"
#include "support/transfer_server.h"
#include "util/process.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The list for N seeds is a prefix of the list for N+1, so a failure seen in a long run can be
// repeated by setting the variable just high enough. Seed i is the base plus i times 7919, which
// gives 0x5eed0000, 0x5eed1eef and 0x5eed3dde by default. Text that atoi reads as 0 or less is
// raised to 1, so the tests never loop over nothing.
std::vector<std::uint32_t> seeds() {
  int n = 3;
  if (const char* v = std::getenv("QUARN_PROPERTY_SEEDS"); v && *v) n = std::max(1, std::atoi(v));
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(0x5eed0000u + static_cast<std::uint32_t>(i) * 7919u);
  return out;
}

// The things no command of ours made and every command must walk past and
// keep: a FIFO (opening it for reading would block), a socket and a link
// to nowhere.
const std::vector<std::string> kHazards = {"h.fifo", "h.sock", "h.dangling"};

// None of the three names may exist yet: mkfifo and bind fail on an existing name and
// create_symlink throws. Callers therefore clear the tree first, or plant a folder just once
// before their loop. A failed ASSERT leaves only this helper, not the test that called it.
void plant_hazards(const fs::path& dir) {
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "h.fifo").c_str(), 0600), 0) << dir;
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = (dir / "h.sock").string();
  // A socket address holds its path in a small fixed array. The path has to be strictly shorter
  // than that, so that the zeroes from the initialiser still end it.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::copy(sock.begin(), sock.end(), addr.sun_path);
  // Binding creates the socket's node in the folder, and closing the descriptor does not remove
  // it, so a socket that nobody listens on stays behind.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  fs::create_symlink("nowhere/at/all", dir / "h.dangling");
}

// symlink_status looks at the entry itself. Following h.dangling would report a missing file even
// with the link still in place. These are EXPECTs, so one lost hazard does not hide the state of
// the other two.
void expect_hazards_kept(const fs::path& dir) {
  EXPECT_EQ(fs::symlink_status(dir / "h.fifo").type(), fs::file_type::fifo) << dir;
  EXPECT_EQ(fs::symlink_status(dir / "h.sock").type(), fs::file_type::socket) << dir;
  EXPECT_EQ(fs::symlink_status(dir / "h.dangling").type(), fs::file_type::symlink) << dir;
}

// Matches the bare file name, so a hazard is recognised at any depth of a tree.
bool is_hazard(const std::string& name) { return std::find(kHazards.begin(), kHazards.end(), name) != kHazards.end(); }

// Every name under `dir` (relative, links not followed), hazards left out.
std::vector<std::string> names_under(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // Errors go to ec instead of being thrown. A folder that does not exist gives an empty list,
  // which is what the checks after a removal or a failed run rely on.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (is_hazard(it->path().filename().string())) continue;
    out.push_back(fs::relative(it->path(), dir).string());
  }
  // Directory order is unspecified. Sorting lets callers compare two listings, or a listing and a
  // literal list, with plain equality.
  std::sort(out.begin(), out.end());
  return out;
}

// Cuts both streams to 400 bytes, because some cases handle bodies of hundreds of kilobytes and a
// failure message has to stay readable.
std::string trace(const CliResult& r) {
  return fmt::format("exit {}{}\nout: {}\nerr: {}", r.exit_code, r.signaled ? " (signal)" : "", r.out.substr(0, 400),
                     r.err.substr(0, 400));
}

// How a run in its own group ended: the raw wait status, to be taken apart with the WIFSIGNALED
// family of macros, and the output it wrote. A status of -1 means that the run could not be
// carried out.
struct GroupEnd {
  int status = 0;
  std::string out;
};

// Runs argv in a process group of its own, as a terminal's foreground job;
// `during` gets the group's id while it lives.
GroupEnd run_group(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const fs::path& scratch, const std::function<void(pid_t)>& during,
                   const std::optional<fs::path>& cwd = std::nullopt) {
  // The name is fixed, so two group runs must not share a scratch folder at the same time. The
  // file is removed after reading, which keeps it out of later listings of that folder.
  const fs::path out = scratch / ".group-out";
  GroupEnd e;
  e.status = run_in_own_group(argv, env, out, "/dev/null", during, cwd);
  EXPECT_NE(e.status, -1) << argv[0];
  // A failed start is already recorded as a test failure above. Returning here avoids reading an
  // output file that may not have been written.
  if (e.status == -1) return e;
  e.out = slurp(out);
  fs::remove(out);
  return e;
}

// Base of the cases here: it adds a token to the fixture's environment and can run the program
// under shell resource limits. The fake platform, the home and the working copy come from
// CmdFixture.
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
    // The words after the script become $0 and $@, so the program's path and arguments need no
    // quoting, and the input path travels in the environment for the same reason. With && the
    // program does not run if the limit could not be set. exec replaces the shell, so the limit
    // carries over and the exit status or signal seen is the program's own.
    std::vector<std::string> argv = {"/bin/sh", "-c", limits + " && exec \"$0\" \"$@\" <\"$QUARN_E2E_IN\"",
                                     quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = env_with_token();
    env["QUARN_E2E_IN"] = in;
    // Applied last, so a caller's values win over the base environment and the token.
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
  // Writes the smallest installation the tests need: an executable script and a manifest whose tag
  // says which version it is. Tests later read both files back and require that script and tag
  // belong together.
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
    // The old folder must go first, because plant_hazards cannot plant over hazards that are
    // already there.
    fs::remove_all(dir(n));
    plant(n, script, "v1.0.0");
    // Gives 50 to 449 files spread over d0 to d6 by i % 7. killed_at_deletion watches exactly
    // these seven folders, and its callers ask for at most the 40th deletion, so even the smallest
    // tree has enough files for the kill to happen.
    const int files = 50 + static_cast<int>(rng() % 400);
    for (int i = 0; i < files; ++i) home.write(fmt::format("ext/quarn-{}/d{}/f{}", n, i % 7, i), "x");
    // Stands for data the extension made itself. It is no part of a release, so an upgrade has to
    // carry it over.
    home.write("ext/quarn-" + n + "/data/db", "rows");
    plant_hazards(dir(n));
    plant_hazards(dir(n) / "data");
  }
  // Works in two modes. Without `stop` the run gets a file to log its steps in; with `stop` it
  // gets the name of the step to stop at and writes no log. The old log is deleted in both modes,
  // so steps() has to be read right after the logging run and before the next call.
  CliResult run_at(std::vector<std::string> args, const std::string& stop = {}) {
    auto env = ext_env();
    fs::remove(step_log());
    if (stop.empty()) env["QUARN_TEST_STEP_LOG"] = step_log().string();
    else env["QUARN_TEST_STOP_AT"] = stop;
    return cli(std::move(args), env);
  }
  // The steps in the order they were logged, one per line. A step's text is also what run_at takes
  // as `stop`.
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    std::istringstream in(slurp(step_log()));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The test build killed once it has deleted `k` files of the extension's
  // folders (or left alone should it end first).
  CliResult killed_at_deletion(const std::vector<std::string>& args, int k) {
    // The watches are set before the run starts, so that its first deletions are not missed. The
    // descriptor does not block, which is what lets the inner read loop below end once the queue
    // is empty.
    int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(in, 0);
    // An inotify watch covers one folder and not those below it, hence one for each of d0 to d6.
    // It belongs to the folder itself and not to its path, so deletions are still reported when
    // the change first moves the extension's folder elsewhere.
    for (int d = 0; d < 7; ++d) ::inotify_add_watch(in, (dir("tool") / fmt::format("d{}", d)).c_str(), IN_DELETE);
    auto env = env_with_token();
    for (auto& [key, v] : ext_env()) env[key] = v;
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto e = run_group(argv, env, home.path(), [&](pid_t pid) {
      int seen = 0;
      char buf[8192];
      // Ends either at the k-th event or with the process. The 50 ms limit on poll makes the loop
      // look at the process again even when no event comes, so a run that ends early does not
      // leave the test waiting.
      while (seen < k && !process_ended(pid)) {
        pollfd p{in, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        // One read can return many events of differing length. Each is a header followed by `len`
        // bytes of padded name, so the step to the next is the header size plus that length.
        // Stepping by the header alone would read name bytes as events.
        for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
          for (char* at = buf; at < buf + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            ++seen;
      }
      // A run that ended before k deletions is not signalled. Its normal end then fails the
      // caller's check for SIGKILL instead of passing as an interrupted run.
      if (seen >= k) ::kill(pid, SIGKILL);
    });
    ::close(in);
    CliResult r;
    // Turns the raw status into the form run_at returns, so both kinds of kill can be checked
    // alike: SIGKILL is 9 and becomes exit code 137. Only the output is filled in; err stays
    // empty.
    r.signaled = WIFSIGNALED(e.status);
    r.exit_code = r.signaled ? 128 + WTERMSIG(e.status) : WEXITSTATUS(e.status);
    r.out = e.out;
    return r;
  }
  // Names in the root other than the extension, its lock, the state and the hazards.
  std::vector<std::string> strays(const std::string& full) const {
    // Looks at the root's own entries only. A work folder, backup or temporary beside the
    // extension shows up here, while the contents of the extension's folder are compared
    // separately with names_under.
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

// For each seed and change, a clean run first records the steps the change goes through, then one
// of them is picked for the kill. After a kill the order matters: `ext list` runs first and has to
// find a consistent state and clear the leftovers, then the disk is checked, then the same change
// is run again to its end.
TEST_F(EnvExtensionKills, AKillAtASeededStepLeavesTheExtensionWholeAndTheNextRunFinishes) {
  const std::string v1 = "#!/bin/sh\necho v1\n", v2 = "#!/bin/sh\necho v2\n";
  const std::string asset = cli::extension::platform_asset_name("quarn-tool");
  fake.on("GET", "/o/quarn-tool/-/releases/latest",
          {.body = "{\"tag_name\":\"v2.0.0\",\"assets\":[{\"name\":\"" + asset + "\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/tool/v2\"}]}"});
  fake.on("GET", "/dl/tool/v2", {.body = v2, .content_type = "application/octet-stream"});
  // Planted once, outside the loop: plant_full clears only the extension's own folder, so the
  // hazards in the root stay for the whole test.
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
      // symlink_status is used so that a dangling link left under the extension's name would count
      // as still there.
      if (c.removes) EXPECT_FALSE(fs::exists(fs::symlink_status(dir("tool"))));
      else {
        EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
        expect_hazards_kept(dir("tool"));
        expect_hazards_kept(dir("tool") / "data");
        EXPECT_EQ(slurp(dir("tool") / "data/db"), "rows");
      }
      // A kill at a step the change announced (each change announces its
      // steps); for a removal also one at the k-th file deleted, which needs
      // no step of the program's own.
      const auto all = steps();
      // Also guards the next line, where an empty list would mean a remainder by zero.
      ASSERT_FALSE(all.empty()) << c.name << " announced no step: its kill at a step would be dropped";
      const std::string stop = all[rng() % all.size()];
      // Pairs a label for the trace with the way to run and kill the change, so that both kinds of
      // kill go through the same checks below.
      struct Kill {
        std::string at;
        std::function<CliResult()> run;
      };
      std::vector<Kill> kills = {{"step " + stop, [&] { return run_at(c.args, stop); }}};
      if (c.removes) {
        // From 1 to 40, below the 50 files plant_full makes at the least.
        const int k = 1 + static_cast<int>(rng() % 40);
        // `k` is captured by value because it ends with this block, while the function is called
        // in the loop after it. The rest is captured by reference and lives as long as the loop.
        kills.push_back({fmt::format("deletion #{}", k), [&, k] { return killed_at_deletion(c.args, k); }});
      }
      for (const auto& kill : kills) {
        SCOPED_TRACE("killed at " + kill.at);
        // The clean run or the previous kill has removed or upgraded the extension, so each kill
        // starts from a new v1. The file count is drawn again, so `before` has to be taken after
        // this line.
        plant_full("tool", v1, rng);
        const auto before = names_under(dir("tool"));
        auto killed = kill.run();
        // Without this a run that finished undisturbed would satisfy the checks below and nothing
        // about a kill would have been tested.
        ASSERT_TRUE(killed.signaled && killed.exit_code == 128 + SIGKILL) << trace(killed);
        // The next look sees one whole installation or none, and clears the dead run's leftovers.
        auto list = run_at({"ext", "list"});
        EXPECT_EQ(list.exit_code, 0) << trace(list);
        EXPECT_EQ(list.out.find("<not found>"), std::string::npos) << list.out;
        const bool present = fs::exists(fs::symlink_status(dir("tool")));
        // The list and the disk have to agree: an extension on disk that is not listed is as wrong
        // as one that is listed but gone.
        EXPECT_EQ(list.out.find("quarn-tool") != std::string::npos, present) << list.out;
        // Checked before the change is run again, so it is the plain `ext list` that must have
        // cleared what the killed run left.
        EXPECT_EQ(strays("quarn-tool"), std::vector<std::string>{});
        expect_hazards_kept(root());
        if (!c.removes) ASSERT_TRUE(present) << "an upgrade never takes the extension away";
        // A removal may have taken the extension away before it was killed. Then there is nothing
        // left to repeat, and only the check for strays remains.
        if (present) {
          // One listing serves for the old and the new version, because the two installations
          // differ in what the program and manifest contain and not in their file names.
          EXPECT_EQ(names_under(dir("tool")), before) << "half an extension left in place";
          expect_hazards_kept(dir("tool"));
          expect_hazards_kept(dir("tool") / "data");
          const std::string prog = slurp(dir("tool") / "quarn-tool"), manifest = slurp(dir("tool") / "manifest.toml");
          EXPECT_TRUE(prog == v1 || prog == v2) << prog;
          // Program and manifest must be of the same version. The v2 script beside a manifest that
          // still says v1.0.0 would be a mixture, even though each file alone is whole.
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

// ---- two changes of one extension at once ---------------------------------

TEST_F(EnvExtensionKills, TwoChangesOfOneExtensionAtOnceEachEndClearlyAndLeaveItWhole) {
  const std::string v1 = "#!/bin/sh\necho v1\n", v2 = "#!/bin/sh\necho v2\n";
  const std::string asset = cli::extension::platform_asset_name("quarn-tool");
  fake.on("GET", "/o/quarn-tool/-/releases/latest",
          {.body = "{\"tag_name\":\"v2.0.0\",\"assets\":[{\"name\":\"" + asset + "\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/tool/v2\"}]}"})
      .optional();
  fake.on("GET", "/dl/tool/v2", {.body = v2, .content_type = "application/octet-stream"}).optional();
  plant_hazards(root());
  // Index 0 is the removal and index 1 the upgrade. `a` and `b` below are such indices, and the
  // checks after the runs depend on this order.
  const std::vector<std::vector<std::string>> changes = {{"ext", "remove", "tool", "-y"}, {"ext", "upgrade", "tool"}};
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::mt19937 rng(all[i]);
    // Two removals, two upgrades, then one of each, then pairs the seed picks.
    const std::size_t a = i < 3 ? (i == 1 ? 1 : 0) : rng() % 2, b = i < 3 ? (i == 0 ? 0 : 1) : rng() % 2;
    // The first three seeds cover the pairs in a fixed order: i = 0 gives 0 and 0, i = 1 gives 1
    // and 1, i = 2 gives 0 and 1. rng is not drawn for the choice in these rounds.
    SCOPED_TRACE(fmt::format("seed {:#x}: {} and {}", all[i], changes[a][1], changes[b][1]));
    plant_full("tool", v1, rng);
    Meeting start(2);
    // Sized before the threads start, so that no element moves while they run. Each thread writes
    // only its own element and the test reads them after the joins, so no lock is needed.
    std::vector<CliResult> results(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        start.arrive();
        results[t] = run_at(changes[t ? b : a]);
      });
    for (auto& t : threads) t.join();
    for (const auto& r : results) {
      EXPECT_FALSE(r.signaled) << trace(r);
      // The run that loses may fail, for instance because the other one holds or has removed the
      // extension, but only with exit code 1 and an error of the program's own.
      if (r.exit_code != 0) {
        EXPECT_EQ(r.exit_code, 1) << trace(r);
        EXPECT_NE(r.err.find("错误: "), std::string::npos) << trace(r);
      }
    }
    // Two runs that block each other so that neither gets through would leave the user with no
    // change at all, so at least one has to succeed.
    EXPECT_TRUE(results[0].exit_code == 0 || results[1].exit_code == 0) << trace(results[0]) << trace(results[1]);
    const bool present = fs::exists(fs::symlink_status(dir("tool")));
    if (a == 0 && b == 0) EXPECT_FALSE(present) << "two removals left the extension";
    if (a == 1 && b == 1) ASSERT_TRUE(present) << "an upgrade never takes the extension away";
    if (present) {
      // If the extension is still there it has to be v2. One of the runs reported success, and v1
      // in place would mean that this success changed nothing.
      EXPECT_EQ(slurp(dir("tool") / "quarn-tool"), v2);
      EXPECT_EQ(slurp(dir("tool") / "data/db"), "rows");
      expect_hazards_kept(dir("tool"));
      expect_hazards_kept(dir("tool") / "data");
    }
    auto list = run_at({"ext", "list"});
    EXPECT_EQ(list.exit_code, 0) << trace(list);
    EXPECT_EQ(list.out.find("quarn-tool") != std::string::npos, present) << list.out;
    EXPECT_EQ(strays("quarn-tool"), std::vector<std::string>{});
    expect_hazards_kept(root());
  }
}

// ---- Ctrl-C to the process group during an extension -----------------------

TEST_F(EnvProperty, CtrlCDuringAnExtensionStopsTheCallingLoop) {
  // bash is needed for the way it treats Ctrl-C: while it waits for a program, it gives up its
  // loop only if that program itself died of SIGINT. A program that catches the signal and exits
  // with a code lets the loop go on, which is what this test would notice.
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
  // The script and the loop need `sleep` and `seq`, which are looked up on PATH. The environment
  // is built from nothing here, so PATH has to be added.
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
    // With the mark still there the extension would exit at once and never be running when the
    // signal comes. The mark also works the other way: if the loop wrongly goes on, later rounds
    // end quickly instead of sleeping two minutes each.
    fs::remove(mark);
    auto e = run_group(
        {*bash, "-c",
         fmt::format("for i in $(seq {}); do \"$Q\" {}; echo \"iter $i rc=$?\"; done; echo finished", loops, how)},
        env, home.path(), [&](pid_t group) {
          // Waiting for the mark makes sure that the signal meets the extension itself. Sent
          // earlier it might hit only the shell or the program before it has started its child.
          ASSERT_TRUE(eventually([&] { return fs::exists(mark); })) << "the extension never started";
          ::kill(-group, SIGINT);
        });
    // Looks at the shell's own end, not at the program's: the shell dies of SIGINT only after it
    // has seen its child die of it.
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGINT)
        << "the shell went on: " << e.status << " " << e.out;
    // Even the first `iter` line would mean that the program came back with an ordinary exit code
    // and the shell carried on.
    EXPECT_EQ(e.out, "");
  }
}

// ---- writes past a file-size limit ----------------------------------------

// A GET the platform answers.
struct Route {
  std::string path;
  Reply reply;
};

// One command that writes a large file. With a `target`, an earlier file of that name is planted
// and must survive. With an empty `target` the command makes new entries only, and nothing of them
// may be left.
struct Writer {
  const char* name;
  std::vector<Route> routes;  // what it asks the platform
  std::vector<std::string> args;
  std::string folder;  // relative to the working copy: where it writes
  std::string target;  // the file it replaces there, or empty
  std::string error;   // a part of its error
};

TEST_F(EnvProperty, AFileSizeLimitBelowTheOutputIsAWriteErrorThatLeavesNothing) {
  // The size of the large bodies, a multiple of three so that it can also be served as base64: the
  // loop appends 70000 groups of four characters, each standing for three bytes, which is 210000
  // bytes again.
  const std::size_t big = 210000;
  std::string b64;
  for (std::size_t i = 0; i < big / 3; ++i) b64 += "cXFx";
  const std::string a(40, 'a'), b(40, 'b');
  const std::string proj = (repo.path() / "proj").string();
  // Each row serves everything its command asks for, so that the file-size limit is the only thing
  // left to fail. Expected messages use strerror where they can, to follow the C library's
  // wording. The archive bodies give their header's length explicitly, because one header holds a
  // zero byte that would otherwise end the string.
  const std::vector<Writer> writers = {
      {"commit changed-files -o",
       {{"/g/r/-/git/commits/main", {.body = R"({"sha":")" + a + R"("})"}},
        {"/g/r/-/git/commits/topic", {.body = R"({"sha":")" + b + R"("})"}},
        {"/g/r/-/git/archive-compare-changed-files/" + a + ".." + b,
         {.body = std::string("\x1f\x8b", 2) + std::string(big, 'c'), .content_type = "application/gzip"}}},
       {"commit", "changed-files", "main..topic", "-o", "out/c.tar.gz"},
       "out",
       "c.tar.gz",
       std::strerror(EFBIG)},
      {"issue download",
       {{"/g/r/-/issues/7", {.body = R"({"number":"7","body":")" + std::string(big, 'i') + R"("})"}},
        {"/g/r/-/issues/7/comments", {.body = "[]"}}},
       {"issue", "download", "7"},
       ".issues",
       "7.md",
       std::strerror(EFBIG)},
      {"download --files",
       {{"/g/r/-/git/contents/blob.bin", {.body = R"({"type":"blob","path":"blob.bin","content":")" + b64 + R"("})"}}},
       {"download", "--files", "blob.bin", "--local-dir", "out"},
       "out",
       "blob.bin",
       "  ✗ blob.bin: 写文件 out/blob.bin 失败: File too large\n"},
      {"download archive -o",
       {{"/g/r/-/git/archive/HEAD",
         {.body = std::string("\x1f\x8b\x08\x00", 4) + std::string(big, 'g'), .content_type = "application/gzip"}}},
       {"download", "archive", "-o", "out/a.tar.gz"},
       "out",
       "a.tar.gz",
       fmt::format("错误: 写文件 out/a.tar.gz 失败: {}", std::strerror(EFBIG))},
      {"release download",
       {{"/g/r/-/releases/tags/v1", {.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"asset.bin"}]})"}},
        {"/g/r/-/releases/download/v1/asset.bin",
         {.body = std::string(big, 'a'), .content_type = "application/octet-stream"}}},
       {"release", "download", "v1", "asset.bin", "-o", "out"},
       "out",
       "asset.bin",
       fmt::format("错误: 写文件 out/asset.bin 失败: {}", std::strerror(EFBIG))},
      {"release download -p",
       {{"/g/r/-/releases/tags/v1", {.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"asset.bin"}]})"}},
        {"/g/r/-/releases/download/v1/asset.bin",
         {.body = std::string(big, 'a'), .content_type = "application/octet-stream"}}},
       {"release", "download", "v1", "-p", "*.bin", "-o", "out"},
       "out",
       "asset.bin",
       fmt::format("错误: 写文件 out/asset.bin 失败: {}", std::strerror(EFBIG))},
      {"skill install",
       {{"/o/g/r/-/releases/latest", {.body = R"({"tag_name":"v1"})"}},
        {"/o/g/r/-/git/contents/skills", {.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"}},
        {"/o/g/r/-/git/contents/skills/pdf",
         {.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"},)"
                  R"({"name":"data.bin","path":"skills/pdf/data.bin","type":"blob"}]})"}},
        {"/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
         {.body = "---\nname: pdf\ndescription: d\n---\n", .content_type = "text/plain"}},
        {"/o/g/r/-/git/raw/v1/skills/pdf/data.bin",
         {.body = std::string(big, 'd'), .content_type = "application/octet-stream"}}},
       {"skill", "install", "o/g/r", "--dir", proj, "--agent", "claude-code"},
       "proj",
       "",
       "写临时文件失败："},
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    for (const auto& w : writers) {
      // Anywhere below the output: nothing, a block, or most of it.
      const unsigned kib = static_cast<unsigned>(rng() % (big / 1024 - 8));
      SCOPED_TRACE(fmt::format("seed {:#x}, {}, ulimit -f {}", seed, w.name, kib));
      for (const auto& route : w.routes) fake.on("GET", route.path, route.reply);
      // Each round starts from an empty folder, since the hazards cannot be planted twice. The
      // skill files under the home are cleared too, so that an install does not find an entry of
      // an earlier round.
      fs::remove_all(repo.path() / w.folder);
      fs::remove_all(home.path() / ".agents");
      plant_hazards(repo.path() / w.folder);
      if (!w.target.empty()) repo.write(w.folder + "/" + w.target, "previous");
      // Taken after the earlier file is written, so for commands with a target it holds that file
      // and nothing else may join it.
      const auto before = names_under(repo.path() / w.folder);
      auto r = limited(fmt::format("ulimit -f {}", kib), w.args);
      // Writing past the limit raises SIGXFSZ, which by default ends the process. An ordinary exit
      // with the system's error text is possible only when the program does not let that signal
      // kill it.
      EXPECT_FALSE(r.signaled) << trace(r);
      EXPECT_EQ(r.exit_code, 1) << trace(r);
      EXPECT_NE(r.err.find(w.error), std::string::npos) << trace(r);
      if (!w.target.empty()) EXPECT_EQ(repo.read(w.folder + "/" + w.target).value_or("<none>"), "previous");
      // No temporary, no staging, no half skill.
      auto after = names_under(repo.path() / w.folder);
      // The install may leave the bare .agents folder it created. Only that one name is dropped,
      // so anything below it, such as .agents/skills, still fails the comparison.
      if (w.target.empty()) std::erase_if(after, [](const std::string& n) { return n == ".agents"; });
      EXPECT_EQ(after, w.target.empty() ? std::vector<std::string>{} : before);
      expect_hazards_kept(repo.path() / w.folder);
      // In the home only the lock file and its companion may exist after a failed install.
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

// Each command gets an input that never ends. It has to stop at a bound of its own and say so,
// before the address space runs out. Reading on until memory fails would show as a signal or as
// bad_alloc in the error.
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
      // Where the arguments name /dev/zero, standard input is /dev/null, so the row tests the file
      // and not a fallback to standard input.
      auto r = limited(fmt::format("ulimit -v {}", kib), args, c.from_stdin ? "/dev/zero" : "/dev/null");
      EXPECT_FALSE(r.signaled) << trace(r);
      EXPECT_EQ(r.exit_code, 1) << trace(r);
      EXPECT_TRUE(r.err.starts_with("错误: ")) << trace(r);
      EXPECT_NE(r.err.find("超过"), std::string::npos) << trace(r);
      EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << trace(r);
    }
  }
  // Counted over all the rows and seeds: the input is refused while it is being read, before a
  // request is made from part of it.
  EXPECT_EQ(fake.request_count(), 0u) << "a refused input sends nothing";
  EXPECT_FALSE(fs::exists(home.path() / ".quarn/aliases.toml"));
}

// ---- list commands against a server whose pages never repeat -------------

TEST_F(EnvProperty, EndlessPagesEndAtTheWalksBoundWithinTheAddressSpace) {
  // Counts the pages of the current run. It is atomic because the fake's handler changes it while
  // the test owns it, and it is set back to 0 before each run.
  std::atomic<long> served{0};
  // Far past every bound the platform gives up, so a walk without one ends.
  fake.on("GET", "/user/stared-repos", [&served](const RecordedRequest&) {
    // The count starts at 1, and each page number gives ids that no other page of the run has, so
    // a walk cannot stop because it meets a repeated entry. The empty page after 40000 ends a walk
    // that has no bound, and the last check then reports it instead of the test hanging.
    const long n = ++served;
    return Reply{.body = n > 40000 ? "[]" : endless_repo_page(n)};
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
    // 786432 KiB is 768 MiB, and up to 512 MiB more are drawn, so the limit stays below 1280 MiB.
    const unsigned kib = 786432 + static_cast<unsigned>(rng() % 524288);
    SCOPED_TRACE(fmt::format("seed {:#x}, ulimit -v {}: {}", all[i], kib, fmt::join(args, " ")));
    served = 0;
    auto r = limited(fmt::format("ulimit -v {}", kib), args);
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    // A walk that hits its bound must not print the part it has collected, since a caller reading
    // the output would take it for the full list.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("超过上限"), std::string::npos) << trace(r);
    EXPECT_LT(served.load(), 40000) << "the walk never stopped";
  }
}

// ---- a second run at once: an entry that changed while a run downloaded ----

TEST_F(EnvProperty, AnUpdateNeverWritesBackAnEntryChangedWhileItDownloaded) {
  // An update is held in the middle of a download while something else changes the entry it is
  // about to write. When it goes on it has to notice the change, skip the skill and leave both the
  // lock file and the skill in place as the other party left them.
  const std::string skill_md = "---\nname: pdf\ndescription: d\n---\n# PDF\n";
  const std::string proj = (repo.path() / "proj").string();
  // Registers the listing with `sha` for SKILL.md; going from s1 to s9 makes the skill look
  // changed to an update. SKILL.md at v1 is left out on purpose, as the test serves it once at
  // once and once held back. The v0 files are there for the install that pins another ref.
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
  // A change made while the update is held, and a piece of text that SKILL.md must contain at the
  // end: the pin after a forced install, the ref of the first install where only the lock file was
  // touched.
  struct Meanwhile {
    const char* name;
    std::function<void()> act;
    std::string skill_md_has;
  };
  const std::vector<Meanwhile> meanwhile = {
      {"a forced install pins another ref",
       [&] {
         // This install has to finish while the update is still waiting for its download. If an
         // update kept its lock during the download, this call would be stuck behind it.
         auto r = cli(in_proj({"skill", "install", "o/g/r", "pdf", "--pin", "v0", "--force"}));
         EXPECT_EQ(r.exit_code, 0) << trace(r);
       },
       "quarn-pinned: v0"},
      {"another tool adds a member to the entry",
       [&] {
         std::string l = lock();
         const auto at = l.find("\"files\"");
         ASSERT_NE(at, std::string::npos) << l;
         // The member is added as plain text in front of "files", so that the rest of the entry
         // stays byte for byte the same. An update that compared only the fields it knows would
         // miss it. The check above matters because inserting at npos would throw.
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
    // The handler stays registered after this round has ended, so it holds shared copies of what
    // it needs and no references to locals. `go` is a shared_future so that more than one request
    // can wait on it.
    auto reached = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    auto go = release->get_future().share();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", [reached, go, skill_md](const RecordedRequest&) {
      // A second request for the same file would set the promise again, which throws. Only the
      // first arrival counts, so the exception is dropped.
      try {
        reached->set_value();
      } catch (const std::future_error&) {}
      // Bounded, so that a test that goes wrong does not keep the fake's handler waiting for ever.
      go.wait_for(120s);
      return Reply{.body = skill_md, .content_type = "text/plain"};
    });
    auto reached_f = reached->get_future();
    CliResult held;
    std::thread t([&] { held = cli(in_proj({"skill", "update", "pdf"})); });
    // The outcome is only remembered here. The held download has to be released and the thread
    // joined first, because leaving the test through a failed ASSERT with a joinable thread would
    // terminate the whole program.
    const bool ok = reached_f.wait_for(60s) == std::future_status::ready;
    if (ok) m.act();
    // Read after the change and before the update goes on. It is the state the update must leave
    // exactly as it is.
    const std::string lock_meanwhile = lock();
    release->set_value();
    t.join();
    ASSERT_TRUE(ok) << "the update never downloaded";
    EXPECT_EQ(held.exit_code, 1) << trace(held);
    EXPECT_EQ(held.err, "错误: 1 个 skill 因其间 lockfile 中的记录有变动而跳过，未更新\n\n") << trace(held);
    EXPECT_NE(held.out.find("其间已被改动"), std::string::npos) << trace(held);
    EXPECT_EQ(lock(), lock_meanwhile) << "the entry was written back";
    EXPECT_NE(slurp(repo.path() / "proj/.agents/skills/pdf/SKILL.md").find(m.skill_md_has), std::string::npos);
    // An exact listing, so a staging folder the skipped update left under .agents would show up.
    EXPECT_EQ(names_under(repo.path() / "proj/.agents"),
              (std::vector<std::string>{"skills", "skills/pdf", "skills/pdf/SKILL.md", "skills/pdf/notes.txt"}));
  }
}

// ---- the configuration's writers: at once, and under a file-size limit -----

TEST_F(EnvProperty, ConfigurationWritersAtOnceLoseNothingAndALimitChangesNothing) {
  // Two parts for each seed: several writers change one configuration file together and no change
  // may be lost, then one more write runs with no room at all and must leave the file as it was.
  // The second part works on the file the first one produced.
  const fs::path dot = home.path() / ".quarn";
  plant_hazards(dot);
  // Lock files may stay beside the configuration. Everything else there, such as a temporary for
  // replacing it, counts as left over.
  auto leftovers = [&] {
    std::vector<std::string> out;
    for (const auto& n : names_under(dot))
      if (n != "config.toml" && !n.ends_with(".lock")) out.push_back(n);
    return out;
  };
  // Runs on over all seeds, so each alias is new to a file that keeps growing and a lost write
  // cannot hide behind an older alias of the same name.
  int next = 0;
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    const int runs = 3 + static_cast<int>(rng() % 5);
    SCOPED_TRACE(fmt::format("seed {:#x}: {} writers at once", seed, runs));
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> names;
    for (int i = 0; i < runs; ++i) {
      // About one writer in three sets an unrelated key, so that writers of different parts of the
      // same file meet. Setting https twice is harmless, while each alias can be lost and is
      // checked by name.
      if (rng() % 3 == 0) {
        commands.push_back({"config", "set", "git_protocol", "https"});
      } else {
        names.push_back(fmt::format("a{}", next++));
        commands.push_back({"alias", "set", names.back(), "issue list"});
      }
    }
    // As many arrivals as threads, so each one waits for all the others before it starts its
    // command.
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
    // The list is built anew for each seed and `next` goes up whichever row is picked, so the
    // alias to be set is one the file does not have yet and a write that slipped through would
    // change it.
    const std::vector<std::vector<std::string>> writes = {{"alias", "set", fmt::format("z{}", next++), "issue list"},
                                                          {"alias", "delete", names.empty() ? "a0" : names[0]},
                                                          {"config", "set", "git_protocol", "https"}};
    const auto& w = writes[rng() % writes.size()];
    SCOPED_TRACE(fmt::format("ulimit -f 0: {}", fmt::join(w, " ")));
    // With a limit of 0 no file can grow at all, though empty files can still be created. The
    // failure therefore comes at the first byte written.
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

class EnvSkillKills : public EnvProperty {
 protected:
  std::string proj() const { return (repo.path() / "proj").string(); }
  fs::path agents() const { return repo.path() / "proj/.agents"; }
  std::string lock() const { return home.read(".agents/.skill-lock.json").value_or("<none>"); }
  // `args` in the project, for one agent.
  std::vector<std::string> in_proj(std::vector<std::string> args) const {
    for (const std::string& x : {std::string("--dir"), proj(), std::string("--agent"), std::string("claude-code")})
      args.push_back(x);
    return args;
  }
  // pdf at `sha`: SKILL.md and `files` more; the kill_at-th file asked is
  // answered only by killing the run that asked.
  void serve(int files, const std::string& sha) {
    // Each file has the same `sha`, which is also what it contains. Moving from s1 to s9 changes
    // them all, so an update has to download each one, and what a file holds tells which run wrote
    // it.
    std::string entries = R"({"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":")" + sha + R"("})";
    for (int i = 0; i < files; ++i)
      entries += fmt::format(R"(,{{"name":"f{0}","path":"skills/pdf/f{0}","type":"blob","sha":"{1}"}})", i, sha);
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"}).optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf", Reply{.body = R"({"entries":[)" + entries + "]}"}).optional();
    // One handler answers all the files and counts them together, so the kill falls on the n-th
    // download whichever file that is. The counter is at least 1 here, which is why a kill_at of 0
    // means no kill.
    auto answer = [this, sha](const RecordedRequest& q) {
      if (++served == kill_at.load()) {
        // The request can arrive before the callback in run_killed has stored the process id.
        // Waiting matters because kill with an id of 0 addresses the caller's own process group,
        // which is the test's.
        eventually([&] { return running.load() > 0; });
        ::kill(running.load(), SIGKILL);
      }
      return Reply{.body = q.path.ends_with("SKILL.md") ? "---\nname: pdf\ndescription: " + sha + "\n---\n" : sha,
                   .content_type = "text/plain"};
    };
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", answer).optional();
    for (int i = 0; i < files; ++i)
      fake.on("GET", fmt::format("/o/g/r/-/git/raw/v1/skills/pdf/f{}", i), answer).optional();
  }
  // The test build on `args`, in a group of its own; its wait status.
  int run_killed(const std::vector<std::string>& args) {
    auto env = env_with_token();
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Clears the id of the previous run, so the handler waits for the new one instead of
    // signalling a process that is long gone.
    running = 0;
    return run_group(
               argv, env, home.path(), [&](pid_t pid) { running = pid; }, repo.path())
        .status;
  }
  // pdf whole in the project, every file at `sha`.
  void expect_whole(int files, const std::string& sha) const {
    // The list is exact, so a missing file and a leftover work folder both fail. It is sorted as
    // names_under sorts: by bytes, which puts SKILL.md before the f files and f10 before f2.
    std::vector<std::string> want = {"skills", "skills/pdf", "skills/pdf/SKILL.md"};
    for (int i = 0; i < files; ++i) want.push_back(fmt::format("skills/pdf/f{}", i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_under(agents()), want);
    for (int i = 0; i < files; ++i) EXPECT_EQ(slurp(agents() / fmt::format("skills/pdf/f{}", i)), sha);
  }

  // Shared between the test, which sets them between runs, and the fake's handler, which reads
  // them while a run is going. Hence the atomics.
  std::atomic<pid_t> running{0};
  std::atomic<int> served{0}, kill_at{0};
};

struct SkillRun {
  const char* name;
  std::vector<std::string> args;
  bool update;  // over an earlier install at s1, to s9 (else into an empty project, at s1)
};

TEST_F(EnvSkillKills, ASkillRunKilledWhileDownloadingLeavesNothingTakenAsWholeAndTheNextRunFinishes) {
  const std::vector<SkillRun> runs = {{"install", {"skill", "install", "o/g/r", "pdf"}, false},
                                      {"update", {"skill", "update", "pdf"}, true}};
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    for (const auto& run : runs) {
      // 3 to 14 files beside SKILL.md, which is why the kill is drawn from files + 1 downloads.
      const int files = 3 + static_cast<int>(rng() % 12);
      SCOPED_TRACE(fmt::format("seed {:#x}, {} of {} files", seed, run.name, files + 1));
      fs::remove_all(proj());
      fs::remove_all(home.path() / ".agents");
      // Both are reset before the first install, which has to go through undisturbed to give the
      // update something to start from.
      kill_at = 0;
      served = 0;
      serve(files, "s1");
      if (run.update) {
        auto first = cli(in_proj({"skill", "install", "o/g/r", "pdf"}));
        ASSERT_EQ(first.exit_code, 0) << trace(first);
        serve(files, "s9");
      }
      const std::string lock_before = lock();
      // From 1 to files + 1, so the kill can meet the first download, the last one, or any
      // between. `served` starts again at 0 because the first install has already counted its own
      // downloads.
      kill_at = 1 + static_cast<int>(rng() % (files + 1));
      served = 0;
      SCOPED_TRACE(fmt::format("killed at file #{}", kill_at.load()));
      const int status = run_killed(in_proj(run.args));
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      // Nothing of this run is taken as whole: the entry and the skill in place are the earlier ones.
      EXPECT_EQ(lock(), lock_before);
      if (run.update) {
        EXPECT_EQ(slurp(agents() / "skills/pdf/f0"), "s1");
      } else {
        // A first install has no earlier state to fall back on, so neither the skill nor the
        // agent's link to it may exist, not even as a dangling link.
        EXPECT_FALSE(fs::exists(agents() / "skills/pdf"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "proj/.claude/skills/pdf")));
      }
      // The next run finishes and clears what the dead one left.
      kill_at = 0;
      auto again = cli(in_proj(run.args));
      EXPECT_EQ(again.exit_code, 0) << trace(again);
      // Compares the full listing, so the work folder of the killed run must have gone as well.
      expect_whole(files, run.update ? "s9" : "s1");
    }
  }
}

// ---- a download ended by SIGTERM to it, or Ctrl-C to its group ------------

// Every name in `dir` and below that is neither a hazard nor one of `want`.
std::vector<std::string> others_under(const fs::path& dir, const std::set<std::string>& want) {
  std::vector<std::string> out;
  for (const auto& n : names_under(dir))
    if (!want.contains(n)) out.push_back(n);
  return out;
}

class EnvDownloadSignals : public EnvProperty {
 protected:
  // Ends `args` by `sig` (to the program alone, or to its group) once the run
  // has reached the held transfer; its wait status. A held answer goes on
  // only once its own run has ended.
  int signalled_run(const std::vector<std::string>& args, int sig, bool group) {
    // The promise is shared with the handlers through reached_, while its future and `release`
    // stay here. Both have to be in place before the program starts, as its request may come at
    // once.
    auto reached = std::make_shared<std::promise<void>>();
    auto held = reached->get_future();
    std::promise<void> release;
    {
      std::lock_guard lk(mu_);
      reached_ = reached;
      go_ = release.get_future().share();
    }
    auto env = env_with_token();
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto e = run_group(
        argv, env, home.path(),
        [&](pid_t pid) {
          // The signal is sent only once the transfer is known to be under way, so it always meets
          // a download in progress. A failed check leaves just this callback, and no signal is
          // sent then.
          ASSERT_EQ(held.wait_for(60s), std::future_status::ready) << "the transfer never started";
          ::kill(group ? -pid : pid, sig);
        },
        repo.path());
    // Comes after run_group has returned, so the held answer cannot complete while the signalled
    // run could still receive it and replace the file.
    release.set_value();
    std::lock_guard lk(mu_);
    // A late request finds no promise to set, and go_ is already fulfilled, so it does not wait.
    reached_.reset();
    return e.status;
  }
  // The held transfer is reached: tells the run's test; what the answer waits
  // for to go on.
  std::shared_future<void> reach() {
    // Called from the handlers. The lock covers the swap of both members between runs; the waiting
    // is done by the caller on its copy, after the lock is given back.
    std::lock_guard lk(mu_);
    // Setting the promise twice throws; a repeated request for the held file is no error, so that
    // is ignored.
    if (reached_) try {
        reached_->set_value();
      } catch (const std::future_error&) {}
    return go_;
  }

  // Declared before the transfer server, so that the server is destroyed first. Its handler uses
  // these members and must not outlive them.
  std::mutex mu_;
  std::shared_ptr<std::promise<void>> reached_;
  std::shared_future<void> go_;
  // Half of a large body, then nothing until the client is gone.
  TransferServer srv{[this](const TransferRequest&, TransferConn& conn) {
    // Announces 1048576 bytes, the size the file listing gives, and sends 524288. The connection
    // is then kept open: closing it early would let the client see a broken transfer and end by an
    // error instead of by the signal.
    conn.send_head(200, 1 << 20);
    conn.send_fill(1 << 19);
    reach();
    conn.wait_peer_gone();
    conn.close();
  }};
};

struct Download {
  const char* name;
  std::function<void()> serve;  // its routes
  std::vector<std::string> args;
  std::set<std::string> files;  // below out/
  std::string held;             // the file whose transfer the signal meets
};

// Each download has small files that can finish and one that is held open when the signal comes.
// Earlier files stand at all targets, so the test can tell a file that was replaced whole from one
// that was cut off or lost.
TEST_F(EnvDownloadSignals, ASignalMidDownloadEndsByItLeavesNoTemporaryAndKeepsEarlierFiles) {
  const std::vector<Download> downloads = {
      {"download --files",
       // docs/: two small files, one in a sub-folder, and a large one the transfer server holds halfway.
       [&] {
         fake.on("GET", "/g/r/-/git/contents/docs",
                 Reply{.body = R"({"type":"tree","path":"docs","entries":[{"path":"docs/a.txt","type":"blob"},)"
                               R"({"path":"docs/sub/b.txt","type":"blob"},{"path":"docs/big.bin","type":"blob"}]})"})
             .optional();
         for (const std::string& p : {"docs/a.txt", "docs/sub/b.txt"})
           fake.on("GET", "/g/r/-/git/contents/" + p,
                   Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":"TkVX","size":3})"})
               .optional();
         // The entry sends the client to the transfer server for the content, which is how this
         // file comes to be held halfway while the fake answers the others at once.
         fake.on("GET", "/g/r/-/git/contents/docs/big.bin",
                 Reply{.body = R"({"type":"lfs","path":"docs/big.bin","size":1048576,"lfs_download_url":")" +
                               srv.url("/o") + R"("})"})
             .optional();
       },
       {"download", "--files", "docs", "--local-dir", "out"},
       {"docs/a.txt", "docs/sub/b.txt", "docs/big.bin"},
       "docs/big.bin"},
      {"release download -p",
       // Two small assets and one whose answer the fake holds.
       [&] {
         fake.on("GET", "/g/r/-/releases/tags/v1",
                 Reply{.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"a.bin"},)"
                               R"({"id":"2","name":"b.bin"},{"id":"3","name":"c.bin"}]})"})
             .optional();
         for (const std::string& n : {"a.bin", "b.bin"})
           fake.on("GET", "/g/r/-/releases/download/v1/" + n,
                   Reply{.body = "NEW", .content_type = "application/octet-stream"})
               .optional();
         fake.on("GET", "/g/r/-/releases/download/v1/c.bin",
                 [&](const RecordedRequest&) {
                   // The future is invalid when no signalled run has ever been started, and
                   // waiting on such a future is undefined, hence the check. The wait itself is
                   // bounded so the handler comes back in any case.
                   if (auto go = reach(); go.valid()) go.wait_for(120s);
                   return Reply{.body = "NEW", .content_type = "application/octet-stream"};
                 })
             .optional();
       },
       {"release", "download", "v1", "-p", "*.bin", "-o", "out"},
       {"a.bin", "b.bin", "c.bin"},
       "c.bin"},
  };
  struct How {
    const char* name;
    int sig;
    bool group;
  };
  const std::vector<How> hows = {{"SIGTERM to the program", SIGTERM, false}, {"SIGINT to the group", SIGINT, true}};
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::mt19937 rng(all[i]);
    for (const auto& d : downloads) {
      // Both ways once over the seeds, then ways the seed picks.
      const auto& how = hows[(i < hows.size() ? i : rng()) % hows.size()];
      SCOPED_TRACE(fmt::format("seed {:#x}, {}, {}", all[i], d.name, how.name));
      d.serve();
      const fs::path out = repo.path() / "out";
      fs::remove_all(out);
      std::set<std::string> want;
      for (const auto& f : d.files) {
        repo.write("out/" + f, "previous");
        // Adds each folder above the file. For docs/sub/b.txt that is docs/sub, then docs, and
        // there it stops because docs has no parent part. A name such as a.bin adds nothing.
        for (fs::path p = f; p.has_parent_path(); p = p.parent_path()) want.insert(p.parent_path().string());
        want.insert(f);
      }
      // The hazards in every folder the run walks and replaces in.
      plant_hazards(out);
      // `want` holds files and folders alike, so the folders are picked out here. `out` itself is
      // not in the set and has been done just above.
      for (const auto& w : want)
        if (fs::is_directory(out / w)) plant_hazards(out / w);
      const int status = signalled_run(d.args, how.sig, how.group);
      // The program must die of the signal and not translate it into an exit code, as a calling
      // shell decides by this whether to stop.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == how.sig) << "a calling shell sees no signal: " << status;
      // Each file is the earlier one or the whole new one; no temporary beside any.
      for (const auto& f : d.files) {
        const std::string now = slurp(out / f);
        // How far the small files got when the signal came is a matter of timing, so either
        // content is right. Anything else is a partly written file.
        EXPECT_TRUE(now == "previous" || now == "NEW") << f << ": " << now.substr(0, 40);
      }
      EXPECT_EQ(slurp(out / d.held), "previous") << "the held file was replaced by half of it";
      EXPECT_EQ(others_under(out, want), std::vector<std::string>{});
      expect_hazards_kept(out);
      for (const auto& w : want)
        if (fs::is_directory(out / w)) expect_hazards_kept(out / w);
    }
  }
}

// ---- two downloads into the same folder at once ---------------------------

TEST_F(EnvProperty, TwoDownloadsIntoOneFolderAtOnceEachEndAndLeaveEveryFileWhole) {
  const auto all = seeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::mt19937 rng(all[i]);
    const int files = 4 + static_cast<int>(rng() % 12);
    SCOPED_TRACE(fmt::format("seed {:#x}: two runs of {} files", all[i], files));
    // A folder name of its own for each seed, so routes registered for an earlier seed do not mix
    // with the new listing.
    const std::string dir = fmt::format("docs{}", i);
    std::string entries;
    std::set<std::string> want = {dir, dir + "/sub"};
    // Each answer is large enough that the two runs overlap, and all of one content.
    std::string content_b64;
    // 20000 groups of four base64 characters give 60000 bytes, the size each file is checked
    // against at the end.
    for (int k = 0; k < 20000; ++k) content_b64 += "cXFx";
    for (int f = 0; f < files; ++f) {
      // Odd numbers go to the sub-folder: with i = 0, f = 0 is docs0/f0 and f = 1 is docs0/sub/f1.
      // With four files or more both folders are in use.
      const std::string p = fmt::format("{}/{}f{}", dir, f % 2 ? "sub/" : "", f);
      entries += fmt::format(R"({}{{"path":"{}","type":"blob"}})", f ? "," : "", p);
      want.insert(p);
      fake.on("GET", "/g/r/-/git/contents/" + p,
              Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":")" + content_b64 + R"("})"});
    }
    fake.on("GET", "/g/r/-/git/contents/" + dir,
            Reply{.body = R"({"type":"tree","path":")" + dir + R"(","entries":[)" + entries + "]}"});
    const fs::path out = repo.path() / "out";
    fs::remove_all(out);
    plant_hazards(out / dir / "sub");
    plant_hazards(out / dir);
    // Each third file already exists with short content, so the two runs replace files as well as
    // create them. A file that kept its old content fails the size check.
    for (int f = 0; f < files; f += 3) repo.write(fmt::format("out/{}/{}f{}", dir, f % 2 ? "sub/" : "", f), "previous");
    Meeting start(2);
    std::vector<CliResult> results(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        start.arrive();
        results[t] = cli({"download", "--files", dir, "--local-dir", "out"});
      });
    for (auto& t : threads) t.join();
    for (const auto& r : results) {
      // Each ends on its own terms: whole, or with a clear error of its own.
      EXPECT_FALSE(r.signaled) << trace(r);
      // A run may lose a race for a file, but it has to say so, either as an error of the whole
      // command or on the line of a single item.
      if (r.exit_code != 0)
        EXPECT_TRUE(r.err.find("错误: ") != std::string::npos || r.err.find("✗") != std::string::npos) << trace(r);
    }
    EXPECT_TRUE(results[0].exit_code == 0 || results[1].exit_code == 0) << trace(results[0]) << trace(results[1]);
    // Both runs write the same content, so it does not matter whose file won; the size shows
    // whether it is whole. A file that is missing makes file_size throw, which fails the test too.
    for (const auto& f : want)
      if (!fs::is_directory(out / f)) EXPECT_EQ(fs::file_size(out / f), 60000u) << f;
    EXPECT_EQ(others_under(out, want), std::vector<std::string>{});
    expect_hazards_kept(out / dir);
    expect_hazards_kept(out / dir / "sub");
  }
}

// ---- the credential writers: under no room to write, and at once ----------

TEST_F(EnvProperty, LoginAndLogoutUnderNoRoomChangeNothingAndAtOnceLoseNothing) {
  // Same plan as for the configuration, with two places to keep unharmed: config.toml and the file
  // behind the credential store. Logins to different domains run together, then one login or
  // logout runs with no room to write.
  const fs::path dot = home.path() / ".quarn";
  const fs::path store = home.path() / "fake-store.txt";
  // A token read from standard input is verified, and only over TLS.
  TempDir cert_dir;
  const auto certs = TestCertificates::generate(cert_dir.path());
  FakePlatform tls(certs);
  tls.on("GET", "/user", Reply{.body = R"({"id":"u1","username":"alice","nickname":"Alice","email":"a@example.com"})"})
      .optional();
  // The test's own platform, reached under the name localhost with its port. The certificate
  // authority made above is handed to the program through SSL_CERT_FILE, so that the connection
  // can be verified.
  const std::string verified = "localhost:" + std::to_string(tls.port());
  // Starts from base_env and not from env_with_token, so the test's own QUARN_TOKEN is not added
  // here and `auth token` has to find the token that was stored.
  auto env = base_env();
  env["SSL_CERT_FILE"] = certs.ca_cert.string();
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  auto auth = [&](std::vector<std::string> args, const std::string& in = {}, const std::string& limits = {}) {
    std::vector<std::string> argv = {quarn_test_bin()};
    // Without limits the program is started directly. With them the shell script has no
    // redirection, unlike `limited`, because the token arrives on standard input through
    // run_program.
    if (!limits.empty()) argv = {"/bin/sh", "-c", limits + " && exec \"$0\" \"$@\"", quarn_test_bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, env, in, home.str());
  };
  auto leftovers = [&] {
    std::vector<std::string> out;
    for (const auto& n : names_under(dot))
      if (n != "config.toml" && !n.ends_with(".lock")) out.push_back(n);
    return out;
  };
  plant_hazards(dot);
  int next = 0;
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    const int runs = 2 + static_cast<int>(rng() % 4);
    SCOPED_TRACE(fmt::format("seed {:#x}: {} logins at once", seed, runs));
    std::vector<std::string> domains;
    // Only the first domain is the real test server; the others do not exist, so their logins must
    // skip the verification.
    for (int i = 0; i < runs; ++i) domains.push_back(i == 0 ? verified : fmt::format("d{}.example", next++));
    Meeting start(runs);
    std::vector<CliResult> results(runs);
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; ++i)
      threads.emplace_back([&, i] {
        // The fake's own domain reads its token from standard input and has it verified.
        std::vector<std::string> args = {"--domain", domains[i], "auth", "login"};
        if (domains[i] == verified) args.push_back("--with-token");
        else args.insert(args.end(), {"--token", "tok-" + domains[i], "--skip-verify"});
        // Odd runs use the other kind of storage, so with two runs or more both places are written
        // at the same time.
        if (i % 2) args.push_back("--insecure-storage");
        start.arrive();
        results[i] = auth(args, "tok-" + domains[i] + "\n");
      });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r.exit_code, 0) << trace(r);
    for (const auto& d : domains) {
      auto t = auth({"--domain", d, "auth", "token"});
      EXPECT_EQ(t.exit_code, 0) << d << " was lost: " << trace(t);
      // The token contains its domain, so one domain receiving the token of another fails here as
      // well as a lost entry.
      EXPECT_EQ(t.out, "tok-" + d + "\n");
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    expect_hazards_kept(dot);

    // No room to write: the configuration and the store stay as they were.
    const std::string config_before = slurp(dot / "config.toml"), store_before = slurp(store);
    struct Write {
      std::vector<std::string> args;
      std::string in;
    };
    // Both kinds of storage, a verified and an unverified login, and a logout of a domain the
    // first part has logged in. The z domains are new in each round, so a login that got through
    // would change one of the two files.
    const std::vector<Write> writes = {
        {{"--domain", verified, "auth", "login", "--with-token"}, "tok-z\n"},
        {{"--domain", fmt::format("z{}.example", next++), "auth", "login", "--token", "tok-z", "--skip-verify"}, ""},
        {{"--domain", fmt::format("z{}.example", next++), "auth", "login", "--token", "tok-z", "--skip-verify",
          "--insecure-storage"},
         ""},
        {{"--domain", domains[rng() % domains.size()], "auth", "logout"}, ""},
    };
    const auto& w = writes[rng() % writes.size()];
    SCOPED_TRACE(fmt::format("ulimit -f 0: {}", fmt::join(w.args, " ")));
    auto r = auth(w.args, w.in, "ulimit -f 0");
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    EXPECT_NE(r.err.find("错误: "), std::string::npos) << trace(r);
    // Both files are compared, because a login or logout that changed one and then failed on the
    // other would leave a record without its token or the reverse.
    EXPECT_EQ(slurp(dot / "config.toml"), config_before);
    EXPECT_EQ(slurp(store), store_before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    expect_hazards_kept(dot);
  }
}

// ---- a read-only target folder ---------------------------------------------

// Gives `top` and everything below it to `uid` (links themselves, not what they lead to).
void chown_tree(const fs::path& top, uid_t uid, gid_t gid) {
  // The walk does not enter linked folders and lchown changes the link itself, so the dangling
  // hazard neither fails nor leads out of the tree. A failed ASSERT leaves only this function.
  ASSERT_EQ(::lchown(top.c_str(), uid, gid), 0) << top << ": " << std::strerror(errno);
  for (const auto& e : fs::recursive_directory_iterator(top))
    ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0) << e.path() << ": " << std::strerror(errno);
}

// The folder is read-only to the run in each way it can be here: by its mode
// to a user without privileges (root runs the program as nobody, in a working
// copy and home given to nobody), and by a read-only mount in a mount
// namespace of the run's own (root's own, or a user namespace's). Root writes
// through any mode, so one of the two has to hold wherever the suite runs.
TEST_F(EnvProperty, AReadOnlyTargetFolderIsAClearErrorThatChangesNothing) {
  fake.on("GET", "/g/r/-/git/contents/a.txt",
          Reply{.body = R"({"type":"blob","path":"a.txt","content":"TkVX","size":3})"});
  const fs::path out = repo.path() / "out";
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  // How one run is made to see a read-only folder. The prefix is put in front of the program's own
  // command line; an empty one runs it directly.
  struct Way {
    const char* name;
    std::vector<std::string> prefix;  // what the program runs under
    bool by_mode;                     // the folder's mode 0500 (else a read-only mount)
  };
  std::vector<Way> ways;
  const auto setpriv = util::find_on_path("setpriv"), unshare = util::find_on_path("unshare");
  std::vector<std::string> not_here;
  // An ordinary user is bound by the mode of his own folder, so this way needs no tool. Root is
  // not, and has to give up its privileges with setpriv first.
  if (!root) ways.push_back({"mode 0500 to its owner", {}, true});
  else if (setpriv)
    ways.push_back(
        {"mode 0500 to nobody",
         {*setpriv, fmt::format("--reuid={}", kNobody), fmt::format("--regid={}", kNobody), "--clear-groups"},
         true});
  else not_here.push_back("setpriv is not installed");
  if (unshare) {
    // Private propagation keeps the mounts made in the new namespace from appearing outside it, so
    // the test's own view of the folder stays writable.
    std::vector<std::string> prefix = {*unshare, "--mount", "--propagation", "private"};
    // An ordinary user may not mount. A user namespace in which he is mapped to root allows it
    // within his own mount namespace.
    if (!root) prefix.push_back("--map-root-user");
    // The folder is $0 in the script, and the words added later, the program and its arguments,
    // are $@. The folder is first bound onto itself, because only a mount point can be remounted
    // read-only, and exec then runs the program in that view.
    for (const std::string& w :
         {std::string("/bin/sh"), std::string("-c"),
          std::string(R"(mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@")"), out.string()})
      prefix.push_back(w);
    ways.push_back({"a read-only bind mount", prefix, false});
  } else {
    not_here.push_back("unshare is not installed");
  }
  // A way the machine cannot set up is left out; as root, not both.
  std::erase_if(ways, [&](const Way& w) {
    if (w.prefix.empty()) return false;
    // The bind mount needs the folder to exist, also for the trial run with /bin/true.
    fs::create_directories(out);
    std::vector<std::string> probe = w.prefix;
    probe.push_back("/bin/true");
    auto r = run_program(probe, base_env(), {}, repo.str());
    if (r.exit_code == 0) return false;
    not_here.push_back(fmt::format("{}: {}", w.name, trace(r)));
    return true;
  });
  // An ordinary user always keeps the way by mode, which has no prefix to try, so the list can be
  // empty only for root. Failing then, instead of passing with nothing run, keeps the gap visible.
  if (ways.empty() && root)
    FAIL() << "no way to make a folder read-only to a run of root here:\n"
           << fmt::format("{}", fmt::join(not_here, "\n"));
  for (const auto& n : not_here) std::cerr << "not run here: " << n << "\n";
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    fs::remove_all(out);
    repo.write("out/a.txt", "previous");
    plant_hazards(out);
    const auto before = names_under(out);
    const bool as_nobody = w.by_mode && root;
    if (as_nobody) {
      // Everything is handed over after the files and hazards are made, so the mode set next is
      // the only thing that stands in the way of the write. The home goes too, because the program
      // runs with it as the other user.
      chown_tree(repo.path(), kNobody, kNobody);
      chown_tree(home.path(), kNobody, kNobody);
    }
    if (w.by_mode) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> argv = w.prefix;
    for (const std::string& a : {quarn_test_bin(), std::string("download"), std::string("--files"),
                                 std::string("a.txt"), std::string("--local-dir"), std::string("out")})
      argv.push_back(a);
    auto r = run_program(argv, env_with_token(), {}, repo.str());
    // Given back before the checks, so that the next way and the clean-up can delete the folder.
    // The ownership is returned for the same reason.
    if (w.by_mode) fs::permissions(out, fs::perms::owner_all);
    if (as_nobody) {
      chown_tree(repo.path(), 0, 0);
      chown_tree(home.path(), 0, 0);
    }
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    // An item's line names the system's cause.
    const std::string cause = w.by_mode ? "Permission denied" : "Read-only file system";
    EXPECT_NE(r.err.find("\n  ✗ a.txt: 写文件 out/a.txt 失败: " + cause + "\n"), std::string::npos) << trace(r);
    EXPECT_EQ(repo.read("out/a.txt").value_or("<none>"), "previous");
    EXPECT_EQ(names_under(out), before);
    expect_hazards_kept(out);
  }
}

// ---- skill remove killed at a deleted file; skill init with no room -------

TEST_F(EnvProperty, ASkillRemoveKilledAtADeletedFileLeavesOneWholeSkillOrNoneAndTheNextRunFinishes) {
  // An install makes the skill, a removal is killed after a number of deletions, and what is left
  // is judged by two questions: is the folder still in its place, and does the lock file still
  // have the entry. The answers decide what the next removal is expected to do.
  const std::string proj = (repo.path() / "proj").string();
  const fs::path agents = repo.path() / "proj/.agents";
  const fs::path skill = agents / "skills/pdf";
  auto lock = [&] { return home.read(".agents/.skill-lock.json").value_or("<none>"); };
  auto in_proj = [&](std::vector<std::string> a) {
    for (const std::string& x : {std::string("--dir"), proj, std::string("--agent"), std::string("claude-code")})
      a.push_back(x);
    return a;
  };
  auto serve = [&](int files) {
    std::string entries = R"({"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"})";
    for (int i = 0; i < files; ++i)
      entries += fmt::format(R"(,{{"name":"f{0}","path":"skills/pdf/f{0}","type":"blob"}})", i);
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"}).optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf", Reply{.body = R"({"entries":[)" + entries + "]}"}).optional();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
            Reply{.body = "---\nname: pdf\ndescription: d\n---\n", .content_type = "text/plain"})
        .optional();
    for (int i = 0; i < files; ++i)
      fake.on("GET", fmt::format("/o/g/r/-/git/raw/v1/skills/pdf/f{}", i),
              Reply{.body = "x", .content_type = "text/plain"})
          .optional();
  };
  // The test build killed once `k` files of the skill's folder are deleted.
  auto killed_at_deletion = [&](int k) {
    int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(in, 0);
    // The skill's files all lie directly in this folder, so one watch is enough. It stays with the
    // folder when that is moved aside before it is deleted, so the deletions are still counted.
    EXPECT_GE(::inotify_add_watch(in, skill.c_str(), IN_DELETE), 0);
    auto env = env_with_token();
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::vector<std::string> argv = {quarn_test_bin(), "skill", "remove", "pdf", "--dir", proj};
    auto e = run_group(
        argv, env, home.path(),
        [&](pid_t pid) {
          int seen = 0;
          char buf[8192];
          const auto end = std::chrono::steady_clock::now() + 60s;
          // WNOWAIT leaves the ended child to be collected by the code that started it, and
          // WNOHANG makes this a mere look. When the child is still running the call succeeds and
          // leaves si_pid at 0, which is why `info` is zeroed first.
          auto alive = [pid] {
            siginfo_t info{};
            return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
          };
          // The deadline also ends the loop for a run that stays alive without deleting anything.
          // Then `seen` is below k and no signal is sent.
          while (seen < k && alive() && std::chrono::steady_clock::now() < end) {
            pollfd p{in, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
              for (char* at = buf; at < buf + n;
                   at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                ++seen;
          }
          if (seen >= k) ::kill(pid, SIGKILL);
        },
        repo.path());
    ::close(in);
    return e.status;
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    // The installer takes at most 200 files a skill.
    const int files = 60 + static_cast<int>(rng() % 130);
    const int k = 1 + static_cast<int>(rng() % 50);
    SCOPED_TRACE(fmt::format("seed {:#x}: {} files, killed at deletion #{}", seed, files + 1, k));
    fs::remove_all(proj);
    fs::remove_all(home.path() / ".agents");
    serve(files);
    auto first = cli(in_proj({"skill", "install", "o/g/r", "pdf"}));
    ASSERT_EQ(first.exit_code, 0) << trace(first);
    // Planted after the install, beside the skill and beside the agent's link, since these are the
    // folders the removal works in.
    plant_hazards(agents / "skills");
    plant_hazards(repo.path() / "proj/.claude/skills");
    const auto whole = names_under(skill);
    const std::string lock_before = lock();
    const int status = killed_at_deletion(k);
    // The kill comes once the watcher has read of the k-th deletion: on a
    // loaded machine the removal may have taken its last step by then (the
    // entry out of the lock file), or even ended.
    ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the removal failed: " << status;
    // Where another tool looks, the skill is whole or gone: never half of it.
    const bool in_place = fs::exists(fs::symlink_status(skill));
    if (in_place) EXPECT_EQ(names_under(skill), whole) << "half a skill left in place";
    // The entry goes last, once every folder of the skill has gone.
    const bool forgotten = lock().find("\"pdf\"") == std::string::npos;
    if (forgotten) {
      EXPECT_FALSE(in_place) << "the entry went before the removal was done";
      EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "proj/.claude/skills/pdf")))
          << "the entry went before the agent's link";
    } else {
      // While the entry exists it has to be the original one. A removal that edits it step by step
      // would leave a record that matches neither state.
      EXPECT_EQ(lock(), lock_before) << "the entry changed before the removal was done";
    }
    // The next run finishes and clears the dead run's work folder; after a
    // removal that got to its end there is nothing left for it to remove.
    auto again = cli({"skill", "remove", "pdf", "--dir", proj});
    if (forgotten) {
      EXPECT_EQ(again.exit_code, 1) << trace(again);
      EXPECT_NE(again.err.find("skill 'pdf' 不在 lockfile 中"), std::string::npos) << trace(again);
    } else {
      EXPECT_EQ(again.exit_code, 0) << trace(again);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(skill)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(repo.path() / "proj/.claude/skills/pdf")));
    EXPECT_EQ(lock().find("\"pdf\""), std::string::npos) << lock();
    // Only the empty skills folder may be left under .agents, so the work folder of the killed run
    // has to be gone by now.
    EXPECT_EQ(names_under(agents), std::vector<std::string>{"skills"});
    expect_hazards_kept(agents / "skills");
    expect_hazards_kept(repo.path() / "proj/.claude/skills");
  }
}

// Covers both starting points, an empty folder and one with an earlier SKILL.md. As the limit is
// 0, the write fails at its first byte, and a program that emptied the old file before writing
// would be caught by the content check.
TEST_F(EnvProperty, SkillInitWithNoRoomToWriteKeepsTheEarlierSkillMdAndLeavesNothing) {
  const fs::path dir = repo.path() / "mine";
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    const bool earlier = rng() % 2;
    SCOPED_TRACE(fmt::format("seed {:#x}: {}", seed, earlier ? "over an earlier SKILL.md" : "a new one"));
    fs::remove_all(dir);
    plant_hazards(dir);
    if (earlier) repo.write("mine/SKILL.md", "previous");
    const auto before = names_under(dir);
    std::vector<std::string> args = {"skill", "init", "pdf", "--dir", dir.string()};
    // With a file already there the command needs permission to replace it, otherwise it could
    // refuse before it ever tried to write.
    if (earlier) args.push_back("--force");
    auto r = limited("ulimit -f 0", args);
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    EXPECT_NE(r.err.find("写 SKILL.md 失败"), std::string::npos) << trace(r);
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << trace(r);
    EXPECT_EQ(names_under(dir), before);
    if (earlier) EXPECT_EQ(slurp(dir / "SKILL.md"), "previous");
    expect_hazards_kept(dir);
  }
}

// ---- ext install killed at a step or under a file-size limit; ext create ---

TEST_F(EnvExtensionKills, AnInstallKilledOrOutOfRoomLeavesItWholeOrAbsentAndTheNextRunInstalls) {
  // A program of some 200 KiB, so that a limit can fall inside it.
  const std::string body = "#!/bin/sh\necho new\nexit 0\n" + std::string(200000, '#') + "\n";
  // The asset has to carry the name the program looks for on this machine, so the test asks the
  // program's own function for it.
  const std::string asset = cli::extension::platform_asset_name("quarn-new");
  fake.on("GET", "/o/quarn-new/-/releases/latest",
          {.body = "{\"tag_name\":\"v1.0.0\",\"assets\":[{\"name\":\"" + asset + "\",\"browser_download_url\":\"" +
                   fake.base_url() + "/dl/new/v1\",\"size\":" + std::to_string(body.size()) + "}]}"});
  fake.on("GET", "/dl/new/v1", {.body = body, .content_type = "application/octet-stream"});
  plant_hazards(root());
  const std::vector<std::string> install = {"ext", "install", "o/quarn-new"};
  // The check shared by both ways of failing. It runs `ext list` first, so leftovers may be
  // cleared by that command, and then requires that list and disk agree and that a program in
  // place has its full content.
  auto expect_whole_or_absent = [&] {
    auto list = run_at({"ext", "list"});
    EXPECT_EQ(list.exit_code, 0) << trace(list);
    EXPECT_EQ(list.out.find("<not found>"), std::string::npos) << list.out;
    const bool present = fs::exists(fs::symlink_status(dir("new")));
    EXPECT_EQ(list.out.find("quarn-new") != std::string::npos, present) << list.out;
    if (present) EXPECT_EQ(slurp(dir("new") / "quarn-new"), body) << "a partial program in place";
    EXPECT_EQ(strays("quarn-new"), std::vector<std::string>{});
    expect_hazards_kept(root());
  };
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    fs::remove_all(dir("new"));
    auto clean = run_at(install);
    ASSERT_EQ(clean.exit_code, 0) << trace(clean);
    // Has to be read before the next run_at, which deletes the log.
    const auto all = steps();
    ASSERT_FALSE(all.empty()) << "an install announces its steps";
    const std::string stop = all[rng() % all.size()];
    {
      SCOPED_TRACE(fmt::format("seed {:#x}: killed at step {}", seed, stop));
      fs::remove_all(dir("new"));
      auto killed = run_at(install, stop);
      ASSERT_TRUE(killed.signaled && killed.exit_code == 128 + SIGKILL) << trace(killed);
      expect_whole_or_absent();
      // If the kill came after the new folder was in place, the install is already complete and
      // only a list is run. Otherwise the install is repeated. The content check that follows
      // holds for both.
      auto again = run_at(fs::exists(dir("new")) ? std::vector<std::string>{"ext", "list"} : install);
      EXPECT_EQ(again.exit_code, 0) << trace(again);
      EXPECT_EQ(slurp(dir("new") / "quarn-new"), body);
      EXPECT_EQ(strays("quarn-new"), std::vector<std::string>{});
    }
    // The program is 200027 bytes, and 200027 / 1024 is 195, less 4 is 191, so the limit is 0 to
    // 190 units. 190 units of 1024 bytes are 194560 bytes, which still cuts the program off before
    // its end.
    const unsigned kib = static_cast<unsigned>(rng() % (body.size() / 1024 - 4));
    {
      SCOPED_TRACE(fmt::format("seed {:#x}: ulimit -f {}", seed, kib));
      fs::remove_all(dir("new"));
      auto env = ext_env();
      auto r = limited(fmt::format("ulimit -f {}", kib), install, "/dev/null", env);
      EXPECT_FALSE(r.signaled) << trace(r);
      EXPECT_EQ(r.exit_code, 1) << trace(r);
      EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << trace(r);
      // Stricter than the shared check below: an install that reported an error must have left no
      // extension at all.
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir("new"))));
      expect_whole_or_absent();
      auto again = run_at(install);
      EXPECT_EQ(again.exit_code, 0) << trace(again);
      EXPECT_EQ(slurp(dir("new") / "quarn-new"), body);
    }
  }
}

TEST_F(EnvProperty, ExtCreateWithoutRoomLeavesNoHalfProjectAndTheNextRunCreatesIt) {
  // The hazards sit in the parent folder, where the command puts its work folder beside the
  // target. They are planted once, because only the target is cleared between seeds.
  const fs::path parent = repo.path() / "work";
  plant_hazards(parent);
  for (const auto seed : seeds()) {
    std::mt19937 rng(seed);
    // The licence alone is some 11 KiB: a limit of 0 to 10 KiB falls inside the project.
    const unsigned kib = static_cast<unsigned>(rng() % 11);
    SCOPED_TRACE(fmt::format("seed {:#x}: ulimit -f {}", seed, kib));
    const fs::path target = parent / "quarn-made";
    fs::remove_all(target);
    const std::vector<std::string> create = {"ext", "create", "quarn-made", "--path", target.string()};
    // A limited run comes first and must leave the parent empty apart from the hazards. A leftover
    // is then made by hand, so that clearing it is tested without having to time a kill.
    auto r = limited(fmt::format("ulimit -f {}", kib), create);
    EXPECT_FALSE(r.signaled) << trace(r);
    EXPECT_EQ(r.exit_code, 1) << trace(r);
    EXPECT_NE(r.err.find("写文件失败"), std::string::npos) << trace(r);
    EXPECT_EQ(names_under(parent), std::vector<std::string>{}) << "half a project left";
    expect_hazards_kept(parent);
    // What a run killed half-way left (its work folder) the next run clears.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    repo.write(fmt::format("work/.quarn-made.quarn-{}-0badc0de/Cargo.toml", dead), "half");
    auto again = cli(create);
    EXPECT_EQ(again.exit_code, 0) << trace(again);
    // Counts files and folders together, as names_under lists both.
    EXPECT_EQ(names_under(target).size(), 7u) << fmt::format("{}", fmt::join(names_under(target), " "));
    std::vector<std::string> left = names_under(parent);
    // Drops the project and everything below it by prefix. The work folder's name begins with a
    // dot, so it is not covered and would remain in the list.
    std::erase_if(left, [](const std::string& n) { return n.starts_with("quarn-made"); });
    EXPECT_EQ(left, std::vector<std::string>{}) << "a dead run's work folder was kept";
  }
}

}  // namespace
}  // namespace quarn::test
