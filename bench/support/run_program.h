/*
 * Starts one child process, waits for it and returns its wall time, exit status, peak memory and
 * CPU time; the helpers that build throwaway git working copies rest on this. They run git through
 * run_in as well and end the benchmark when it fails, so a returned folder has its repository and
 * origin in place. Deleting the folders is left to the caller.
 */
#pragma once
// Runs the program in a folder with an environment and times it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Run {
  double ms = 0;
  int status = -1;
  long max_rss_kib = 0;  // the program's peak resident set
  double cpu_s = 0;      // its user and system time
};

// argv and env are taken by value because posix_spawn wants pointers to writable strings, which
// must live until the spawn. argv[0] must be a path, as posix_spawn does not search PATH. A failed
// start ends the benchmark.
inline Run run_in(const std::string& dir, std::vector<std::string> argv, std::vector<std::string> env) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // Changes folder in the child only; the benchmark's own working directory stays as it is.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  auto secs = [](timeval tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
  // A program ended by a signal has no exit code and gets -1, so it cannot pass for a success.
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), WIFEXITED(st) ? WEXITSTATUS(st) : -1,
          ru.ru_maxrss, secs(ru.ru_utime) + secs(ru.ru_stime)};
}

// A temporary git working copy whose origin is http://localhost:PORT/g/r.git,
// so the program's API base is http://api.localhost:PORT.
inline std::string make_repo(int port, const std::vector<std::string>& env) {
  char tmpl[] = "/tmp/quarn-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/git");
    if (run_in(dir, args, env).status != 0) {
      std::fprintf(stderr, "git failed\n");
      std::exit(1);
    }
  };
  git({"init", "-q", "-b", "main"});
  git({"remote", "add", "origin", "http://localhost:" + std::to_string(port) + "/g/r.git"});
  return dir;
}

// A temporary home holding the working copy `work`, whose origin is
// http://HOST/o/g/r.git, and the environment a run there takes.
struct SkillSandbox {
  std::string home, work;
  std::vector<std::string> env;
};
inline SkillSandbox make_skill_sandbox(const std::string& host) {
  char tmpl[] = "/tmp/quarn-bench-skill-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    std::fprintf(stderr, "mkdtemp failed\n");
    std::exit(1);
  }
  // work lies inside home, so deleting home removes both.
  SkillSandbox s{tmpl, std::string(tmpl) + "/work", {}};
  // run_in changes into this folder, so it must exist before the first git command.
  std::filesystem::create_directories(s.work);
  // The new HOME and GIT_CONFIG_NOSYSTEM keep the user's and the machine's git settings out of the
  // runs.
  s.env = {"HOME=" + s.home, "QUARN_TOKEN=tok", "GIT_CONFIG_NOSYSTEM=1",
           std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
  for (std::vector<std::string> args : {std::vector<std::string>{"init", "-q", "-b", "main"},
                                        {"remote", "add", "origin", "http://" + host + "/o/g/r.git"}}) {
    args.insert(args.begin(), "/usr/bin/git");
    if (run_in(s.work, args, s.env).status != 0) {
      std::fprintf(stderr, "git failed\n");
      std::exit(1);
    }
  }
  return s;
}

inline std::vector<std::string> bench_env(const std::string& home) {
  return {"HOME=" + home, "QUARN_TOKEN=tok-bench", "GIT_CONFIG_NOSYSTEM=1", "PATH=/usr/bin:/bin", "NO_COLOR=1"};
}

// Sorts its own copy, so the caller's order stays. v must not be empty; an even count gives the
// upper middle value: 1, 2, 3, 4 gives 3.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
