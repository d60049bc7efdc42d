// The process as a shell sees it: Ctrl-C and Ctrl-\ during an extension,
// and writes past a file-size limit (ulimit -f), through the shipped binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/process_group.h"
#include "support/run_cli.h"
#include "util/process.h"

extern char** environ;

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string out, err;
  bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killed_by(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
};

std::string describe(const Ended& e) {
  std::string how = WIFSIGNALED(e.status) ? "signal " + std::to_string(WTERMSIG(e.status))
                                          : "exit " + std::to_string(WEXITSTATUS(e.status));
  return how + "\nout: " + e.out + "\nerr: " + e.err;
}

// An extension root with planted extensions, and a way to run the program
// (or a shell around it) in a process group of its own, as a terminal's
// foreground job would be.
class ProcessSignals : public ::testing::Test {
 protected:
  void plant(const std::string& n, const std::string& script) {
    auto p = home.write("ext/quarn-" + n + "/quarn-" + n, script);
    ::chmod(p.c_str(), 0755);
  }
  fs::path marker() const { return home.path() / "started"; }

  // Standard input is /dev/null; `during` runs with the group's id while it lives.
  Ended run_group(const std::vector<std::string>& argv, const std::function<void(pid_t)>& during = {}) {
    std::map<std::string, std::string> env = {{"HOME", home.str()},
                                              {"QUARN_EXTENSIONS_DIR", (home.path() / "ext").string()},
                                              {"CI", "1"},
                                              {"QUARN_BIN_UNDER_TEST", quarn_bin()},
                                              {"MARK", marker().string()},
                                              {"WORK", work.str()}};
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    const fs::path out = work.path() / ".out", err = work.path() / ".err";
    Ended e;
    e.status = run_in_own_group(argv, env, out, err, during, work.path());
    EXPECT_NE(e.status, -1) << argv[0];
    if (e.status == -1) return e;
    e.out = slurp(out);
    e.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return e;
  }

  // Waits for the extension to have started, then sends `sig` to the group.
  std::function<void(pid_t)> signal_group_once_started(int sig) {
    return [this, sig](pid_t group) {
      ASSERT_TRUE(eventually([&] { return fs::exists(marker()); })) << "the extension never started";
      ::kill(-group, sig);
    };
  }

  TempHome home;
  TempDir work;
};

// `for …; do quarnctl slp; done` stops at Ctrl-C as it stops around the
// extension itself: we end by SIGINT, so the shell ends its loop.
TEST_F(ProcessSignals, CtrlCDuringAnExtensionStopsTheCallingScript) {
  auto bash = util::find_on_path("bash");
  if (!bash) GTEST_SKIP() << "bash is not installed";
  // The first run lingers until Ctrl-C; later ones would end at once.
  plant("slp", "#!/bin/sh\n[ -e \"$MARK\" ] && exit 0\n: > \"$MARK\"\nexec sleep 120\n");
  auto e = run_group(
      {*bash, "-c", "for i in 1 2 3; do \"$QUARN_BIN_UNDER_TEST\" slp; echo \"iter $i rc=$?\"; done; echo finished"},
      signal_group_once_started(SIGINT));
  EXPECT_TRUE(e.killed_by(SIGINT)) << describe(e);
  EXPECT_EQ(e.out, "");
}

// An extension that takes Ctrl-C for itself decides what it means: we stay
// until it ends and end with its status and its output.
TEST_F(ProcessSignals, AnExtensionTrappingCtrlCKeepsItsExitStatus) {
  plant("trap",
        "#!/bin/sh\ntrap 'kill $p 2>/dev/null; echo caught; exit 3' INT\nsleep 120 &\np=$!\n: > \"$MARK\"\nwait $p\n"
        "echo not-interrupted\n");
  auto e = run_group({quarn_bin(), "trap"}, signal_group_once_started(SIGINT));
  EXPECT_TRUE(e.exited(3)) << describe(e);
  EXPECT_EQ(e.out, "caught\n");
}

struct EndCase {
  const char* name;
  std::string ext;     // the extension's script
  std::string prefix;  // shell words run before the program replaces the shell
  int killed_by = 0;   // the signal we end by, or 0
  int exit = 0;        // else our exit status
  std::string words = "die";
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ExtensionEnds : public ProcessSignals, public ::testing::WithParamInterface<EndCase> {};

// Ended by SIGINT or SIGQUIT, the extension takes us with it (never with a
// core file of ours); every other signal is exit 1, and so is SIGINT when it
// was ignored when we started.
TEST_P(ExtensionEnds, ByASignal) {
  const auto& c = GetParam();
  if (c.ext.starts_with("#!/usr/bin/perl") && !fs::exists("/usr/bin/perl")) GTEST_SKIP() << "perl is not installed";
  plant("die", c.ext);
  auto e = run_group(
      {"/bin/sh", "-c", "ulimit -c unlimited 2>/dev/null; " + c.prefix + "exec \"$QUARN_BIN_UNDER_TEST\" " + c.words});
  if (c.killed_by) {
    EXPECT_TRUE(e.killed_by(c.killed_by)) << describe(e);
    EXPECT_FALSE(WCOREDUMP(e.status)) << "core dumped";
  } else {
    EXPECT_TRUE(e.exited(c.exit)) << describe(e);
  }
  for (const auto& entry : fs::directory_iterator(work.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExtensionEnds,
    ::testing::Values(EndCase{"int", "#!/bin/sh\nkill -INT $$\n", "", SIGINT},
                      // The extension's own core, where one is written, lands in its home.
                      EndCase{"quit", "#!/bin/sh\ncd \"$HOME\"\nkill -QUIT $$\n", "", SIGQUIT},
                      // Through the command tree, on a worker thread.
                      EndCase{"int_through_exec", "#!/bin/sh\nkill -INT $$\n", "", SIGINT, 0, "ext exec die"},
                      EndCase{"term", "#!/bin/sh\nkill -TERM $$\n", "", 0, 1},
                      EndCase{"usr1", "#!/bin/sh\nkill -USR1 $$\n", "", 0, 1},
                      EndCase{"kill", "#!/bin/sh\nkill -KILL $$\n", "", 0, 1},
                      EndCase{"exit_code", "#!/bin/sh\nexit 42\n", "", 0, 42},
                      // Ignored at our start, SIGINT is ignored in the child too: this
                      // one sets it back to default itself.
                      EndCase{"int_ignored_at_start",
                              "#!/usr/bin/perl\n$SIG{INT} = 'DEFAULT';\nkill 'INT', $$;\nsleep 5;\n", "trap '' INT; ",
                              0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
  const char* name;
  std::string shell;  // run by sh -c, "$0" the program
  int exit;
  std::string out;       // expected standard output (of the shell)
  std::string err_part;  // a part of standard error
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ProcessSignals, public ::testing::WithParamInterface<LimitCase> {};

// Past the limit, our writes fail like a full disk, with the command's own
// error, redirected standard streams included; an extension's writer meets
// the limit as it would without us (SIGXFSZ, or EFBIG when it was ignored).
TEST_P(FileSizeLimit, IsAWriteErrorNotASignal) {
  const auto& c = GetParam();
  plant("fill", "#!/bin/sh\nhead -c 100000 /dev/zero > \"$WORK/filled\"\necho \"rc=$?\"\n");
  auto e = run_group({"/bin/sh", "-c", c.shell, quarn_bin()});
  EXPECT_TRUE(e.exited(c.exit)) << describe(e);
  EXPECT_EQ(e.out, c.out);
  EXPECT_NE(e.err.find(c.err_part), std::string::npos) << e.err;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(LimitCase{"stdout_to_a_file", "(ulimit -f 1; exec \"$0\" completion -s bash > f); echo \"rc=$?\"",
                                0, "rc=1\n", "写入标准输出失败: File too large"},
                      LimitCase{"both_streams_to_files",
                                "(ulimit -f 0; exec \"$0\" completion -s bash > f 2> e); echo \"rc=$?\"", 0, "rc=1\n",
                                ""},
                      LimitCase{"help_to_a_file", "(ulimit -f 1; exec \"$0\" --help > f); echo \"rc=$?\"", 0, "rc=1\n",
                                "写入标准输出失败: File too large"},
                      // A refusal under the limit: the report goes where it can, nothing is removed.
                      LimitCase{"remove_refused",
                                "(ulimit -f 0; exec \"$0\" ext remove fill -y > f 2> e); echo \"rc=$?\"; "
                                "[ -x \"$HOME/ext/quarn-fill/quarn-fill\" ] && echo kept",
                                0, "rc=1\nkept\n", ""},
                      LimitCase{"extension_output_default", "ulimit -f 8; exec \"$0\" fill", 0, "rc=153\n", ""},
                      LimitCase{"extension_output_ignored_at_start", "trap '' XFSZ; ulimit -f 8; exec \"$0\" fill", 0,
                                "rc=1\n", "File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn::test
