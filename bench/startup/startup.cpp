// Start-up cost of the commands answered before or right after parsing, as a
// ratio against exec'ing a C hello-world, with the peak resident set size.
// Goals: --version, --help and completion at most 2x, issue --help at most
// 2.5x; peak RSS < 8 MiB; no libcurl or libsecret loaded.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"

// Spawns each command many times and compares its median wall time with that of a tiny C program
// compiled on the spot, so the cost of creating a process sits on both sides of the ratio. main
// fills g_env and measures the yardstick first, since the later runs take that environment and the
// ratios divide by that median. measure reduces single runs to a median, a peak and a status; a
// separate traced run then lists the libraries. Results go to the printed table and to the Goals
// object, whose finish gives the exit status.
extern char** environ;

namespace {

// The cost of one run. max_rss_kib is ru_maxrss, which Linux reports in KiB; status is the exit
// code, or -1 when a signal ended the program.
struct Sample {
  double micros;
  long max_rss_kib;
  int status;
};

// Environment of the spawned programs, set in main before the first run. Of the benchmark's own
// variables only PATH is carried over.
std::vector<std::string> g_env;

// Builds the null-terminated pointer array that exec needs. The pointers lead into the strings of
// v, so v must outlive the result and stay unchanged while it is in use.
std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Runs argv once with output to /dev/null (or to `err_file`), timing exec to exit.
Sample run_once(std::vector<std::string> argv, const char* err_file = "/dev/null",
                const std::vector<std::string>& extra_env = {}) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto args = cstrs(argv);
  auto env_copy = g_env;
  env_copy.insert(env_copy.end(), extra_env.begin(), extra_env.end());
  auto envp = cstrs(env_copy);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int st = 0;
  rusage ru{};
  // wait4 reaps the child and gives the resource usage of that one run, which getrusage would mix
  // with the earlier children.
  wait4(pid, &st, 0, &ru);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  return {std::chrono::duration<double, std::micro>(t1 - t0).count(), ru.ru_maxrss,
          WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

struct Stats {
  double median_us;
  long peak_rss_kib;
  int status;
};

Stats measure(const std::vector<std::string>& argv, int runs) {
  std::vector<double> times;
  long rss = 0;
  int status = 0;
  for (int i = 0; i < 5; ++i) run_once(argv);  // warm the page cache
  for (int i = 0; i < runs; ++i) {
    auto s = run_once(argv);
    times.push_back(s.micros);
    rss = std::max(rss, s.max_rss_kib);
    status = s.status;
  }
  std::sort(times.begin(), times.end());
  // The middle of the sorted times, which a few slow runs hardly move: with 200 runs it is element
  // 100, the upper of the two middle ones.
  return {times[times.size() / 2], rss, status};
}

// Libraries the dynamic loader opened for one run, from LD_DEBUG=files.
std::string loaded_libraries(const std::vector<std::string>& argv, const std::string& tmp) {
  std::string log = tmp + "/ld.log";
  run_once(argv, log.c_str(), {"LD_DEBUG=files"});
  FILE* f = std::fopen(log.c_str(), "r");
  std::string out, line;
  if (!f) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string l(buf);
    auto at = l.find("file=");
    // A line such as "file=libc.so.6 [0];  needed by ..." gives libc.so.6: the name starts five
    // characters after the match and ends at the blank. The [0] keeps to the loader's base
    // namespace.
    if (at == std::string::npos || l.find("[0]") == std::string::npos) continue;
    auto end = l.find_first_of(" \t\n;", at + 5);
    std::string lib = l.substr(at + 5, end - at - 5);
    if (out.find(lib) == std::string::npos) out += lib + " ";
  }
  std::fclose(f);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  // atoi gives 0 for text that is no number, so such an argument also ends up at 5 runs.
  if (runs < 5) runs = 5;
  char tmpl[] = "/tmp/quarn-bench-startup-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string tmp = tmpl;
  // A clean environment with an empty home, as a fresh user would have.
  g_env = {"HOME=" + tmp, std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};

  std::string hello_c = tmp + "/hello.c", hello = tmp + "/hello";
  if (FILE* f = std::fopen(hello_c.c_str(), "w")) {
    std::fputs("#include <stdio.h>\nint main(void){puts(\"hello\");return 0;}\n", f);
    std::fclose(f);
  }
  std::string cc = "cc -O2 -o '" + hello + "' '" + hello_c + "'";
  if (std::system(cc.c_str()) != 0) {
    std::fprintf(stderr, "cannot compile the hello-world yardstick with cc\n");
    return 1;
  }

  const std::string bin = QUARN_BIN;
  auto base = measure({hello}, runs);
  std::printf("yardstick: C hello-world  median %.0f us  peak RSS %.1f MiB\n", base.median_us,
              base.peak_rss_kib / 1024.0);
  std::printf("%-34s %10s %8s %12s %s\n", "command", "median us", "ratio", "peak RSS", "goal");

  struct Case {
    std::vector<std::string> argv;
    double goal;
  };
  std::vector<Case> cases = {{{bin, "--version"}, 2.0},
                             {{bin, "--help"}, 2.0},
                             {{bin, "issue", "--help"}, 2.5},
                             {{bin, "completion", "-s", "zsh"}, 2.0}};
  bool all_ok = true;
  bench::Goals goals;
  for (const auto& [c, goal] : cases) {
    auto s = measure(c, runs);
    double ratio = s.median_us / base.median_us;
    double rss_mib = s.peak_rss_kib / 1024.0;
    // With a yardstick of 400 us, a command of 900 us has the ratio 2.25, which misses a goal of
    // 2.0 but meets 2.5. The memory limit does not depend on the yardstick: 8.0 MiB is 8192 KiB.
    bool ok = ratio <= goal && rss_mib < 8.0 && s.status == 0;
    all_ok = all_ok && ok;
    std::string name = "quarnctl";
    for (std::size_t i = 1; i < c.size(); ++i) name += " " + c[i];
    goals.check(ratio <= goal, fmt::format("{}: at most {:.1f}x the hello-world ({:.2f}x)", name, goal, ratio));
    goals.check(rss_mib < 8.0, fmt::format("{}: peak RSS under 8 MiB ({:.1f} MiB)", name, rss_mib));
    goals.check(s.status == 0, fmt::format("{}: exits 0 (it exits {})", name, s.status));
    std::printf("%-34s %10.0f %8.2f %9.1f MiB <= %.1f %s%s\n", name.c_str(), s.median_us, ratio, rss_mib, goal,
                ok ? "ok" : "MISSED", s.status == 0 ? "" : " (non-zero exit)");
    // Traced in a run of its own, as writing the LD_DEBUG output takes time that must not enter
    // the median.
    auto libs = loaded_libraries(c, tmp);
    bool heavy = libs.find("libcurl") != std::string::npos || libs.find("libsecret") != std::string::npos;
    goals.check(!heavy, fmt::format("{}: loads no libcurl or libsecret", name));
    if (heavy) {
      all_ok = false;
      std::printf("    loads a library it should not: %s\n", libs.c_str());
    }
  }
  std::filesystem::remove_all(tmp);
  std::printf("%s\n", all_ok ? "all start-up goals met" : "some start-up goals missed");
  return goals.finish();
}
