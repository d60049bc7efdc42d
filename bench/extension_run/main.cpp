// `quarnctl <extension> args…` against running the extension's program
// directly, for a trivial extension. Goal: with the daily check not due, at
// most 2.5x the direct wall time (a launcher costs its own start-up besides
// the child's). The due run, once a day, is reported beside it.
//
// Three figures, medians of interleaved runs:
//   direct   the program itself
//   steady   through quarnctl, check not due (one state read)
//   due      through quarnctl, a notice pending and the check due on every
//            run (state reset before each run: stamp, lock, spawn)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/run_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

double run_once(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  bench::Run r = bench::run_in(".", argv, env);
  if (r.status != 0) {
    std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), r.status);
    std::exit(1);
  }
  return r.ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 200;
  fs::path dir = fs::temp_directory_path() / ("bench-extension-run-" + std::to_string(::getpid()));
  fs::path ext = dir / "ext";
  fs::path prog = ext / "quarn-hello" / "quarn-hello";
  write(prog, "#!/bin/sh\nexit 0\n");
  fs::permissions(prog, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  write(ext / "quarn-hello" / "manifest.toml",
        "[extension]\nname = \"quarn-hello\"\nkind = \"binary\"\nhost = \"localhost:1\"\nowner = \"o\"\nrepo = "
        "\"quarn-hello\"\ntag = \"v1\"\npinned = false\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"" +
            prog.string() + "\"\n");
  // The detached check talks to a closed loopback port, never beyond.
  write(dir / "home" / ".quarn" / "config.toml", "domain = \"localhost:1\"\n");
  const std::string fresh = "[updates]\nlast_check_at = \"2999-01-01T00:00:00+00:00\"\n";
  const std::string due = "[updates]\nlast_check_at = \"2020-01-01T00:00:00+00:00\"\npending_notices = [\"n\"]\n";

  std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "QUARN_EXTENSIONS_DIR=" + ext.string(),
                                  "PATH=/usr/bin:/bin"};
  ::chdir(dir.c_str());
  std::vector<double> direct, steady, checked, version;
  for (int i = 0; i < 5; ++i) run_once({QUARN_BIN, "hello", "a", "b"}, env);  // warm caches
  for (int i = 0; i < n; ++i) {
    direct.push_back(run_once({prog.string(), "a", "b"}, env));
    write(ext / "state.toml", fresh);
    steady.push_back(run_once({QUARN_BIN, "hello", "a", "b"}, env));
    write(ext / "state.toml", due);
    checked.push_back(run_once({QUARN_BIN, "hello", "a", "b"}, env));
    version.push_back(run_once({QUARN_BIN, "--version"}, env));
  }
  double d = median(direct), s = median(steady), c = median(checked);
  std::printf("runs: %d each\n", n);
  std::printf("direct program       median %.2f ms\n", d);
  std::printf("quarnctl, not due    median %.2f ms  ratio %.2fx\n", s, s / d);
  std::printf(
      "quarnctl, check due  median %.2f ms  ratio %.2fx (notice printed, state stamped, check spawned;"
      " once a day)\n",
      c, c / d);
  std::printf("for reference: quarnctl --version median %.2f ms\n", median(version));
  std::printf("goal: not due <= 2.50x  %s\n", s / d <= 2.5 ? "met" : "NOT met");
  // Let the detached checks finish before the folder goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::error_code ec;
  fs::remove_all(dir, ec);
  bench::Goals goals;
  goals.check(s / d <= 2.5,
              fmt::format("not due <= 2.50x the direct run ({:.2f}x: {:.2f} ms against {:.2f} ms)", s / d, s, d));
  return goals.finish();
}
