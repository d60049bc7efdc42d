// The repository reader (core/git_files.h) on a configuration of 20k and 80k
// remotes, against `git remote -v` on the same repository.
// Goal: linear growth (80k costs at most 8x what 20k costs: 4x is linear,
// 16x quadratic) and no slower than git itself at either size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/git_files.h"
#include "support/goals.h"
#include "support/run_program.h"

namespace {

struct Figures {
  double reader_ms = 1e18, git_ms = 1e18;
  std::size_t remotes = 0;
};

// The best of five of each, on a fresh repository with n remotes written
// straight into its configuration (kept under the reader's 4 MiB limit).
Figures measure(int n) {
  char tmpl[] = "/tmp/quarn-bench-remotes-XXXXXX";
  if (!::mkdtemp(tmpl)) std::exit(1);
  const std::string dir = tmpl, repo = dir + "/repo";
  std::vector<std::string> env = {"HOME=" + dir, "GIT_CONFIG_NOSYSTEM=1",
                                  std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
  if (bench::run_in(dir, {"/usr/bin/git", "init", "-q", "-b", "main", repo}, env).status != 0) std::exit(1);
  {
    std::ofstream cfg(repo + "/.git/config", std::ios::app);
    for (int i = 0; i < n; ++i) cfg << "[remote \"r" << i << "\"]\n\turl = https://h.example/g/r" << i << "\n";
  }
  quarn::core::GitFilesInput in;
  in.cwd = repo;
  in.env = env;
  Figures f;
  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    auto facts = quarn::core::read_git_files(in);
    auto t1 = std::chrono::steady_clock::now();
    if (!facts) {
      std::printf("the reader left %d remotes to git: %s\n", n, facts.error().c_str());
      std::exit(1);
    }
    f.remotes = facts->remotes.size();
    f.reader_ms = std::min(f.reader_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    auto r = bench::run_in(repo, {"/usr/bin/git", "remote", "-v"}, env);
    if (r.status != 0) std::exit(1);
    f.git_ms = std::min(f.git_ms, r.ms);
  }
  std::filesystem::remove_all(dir);
  return f;
}

}  // namespace

int main() {
  auto small = measure(20000), large = measure(80000);
  for (const auto* f : {&small, &large})
    std::printf("%zu remotes: reader %.1f ms, git remote -v %.1f ms\n", f->remotes, f->reader_ms, f->git_ms);
  double growth = large.reader_ms / small.reader_ms;
  std::printf("growth 20k -> 80k: %.2fx (goal <= 8; linear 4, quadratic 16)\n", growth);
  bench::Goals goals;
  for (const auto* f : {&small, &large}) {
    const std::size_t want = f == &small ? 20000 : 80000;
    goals.check(f->remotes == want, fmt::format("the reader sees all {} remotes (it saw {})", want, f->remotes));
    goals.check(
        f->reader_ms <= f->git_ms,
        fmt::format("{} remotes: no slower than git (reader {:.1f} ms, git {:.1f} ms)", want, f->reader_ms, f->git_ms));
  }
  goals.check(growth <= 8, fmt::format("linear growth (20k -> 80k {:.2f}x, goal <= 8)", growth));
  return goals.finish();
}
