// issue edit with four steps against a server that holds each answer back by
// a different delay. Goal: wall time close to the slowest step plus one
// start-up, not the sum of the steps: medians of five runs, the total under
// slowest + start-up + a quarter of the slowest; every run exits 0.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/http_server.h"
#include "../support/run_program.h"

int main() {
  using std::chrono::milliseconds;
  bench::HttpServer server([](const std::string& method, const std::string& target) {
    if (method == "PATCH") return bench::Answer{200, "{\"number\":\"7\"}", milliseconds(300)};
    if (method == "POST" && target.ends_with("/assignees")) return bench::Answer{200, "{}", milliseconds(200)};
    if (method == "POST") return bench::Answer{200, "[]", milliseconds(150)};
    return bench::Answer{204, "", milliseconds(100)};  // DELETE of an assignee
  });
  const double slowest = 300, sum = 300 + 200 + 150 + 100;
  char home_tmpl[] = "/tmp/quarn-bench-home-XXXXXX";
  const std::string home = ::mkdtemp(home_tmpl);
  const auto env = bench::bench_env(home);
  const std::string repo = bench::make_repo(server.port(), env);

  std::vector<double> startup, total;
  int status = 0;
  for (int i = 0; i < 6; ++i) {
    // One start-up: the same command refused before any request.
    auto s = bench::run_in(repo, {QUARN_BIN, "issue", "edit", "7"}, env);
    auto r = bench::run_in(repo,
                           {QUARN_BIN, "issue", "edit", "7", "-t", "New title", "--add-assignee", "bob", "--add-label",
                            "a,b", "--remove-assignee", "carol"},
                           env);
    if (i == 0) continue;
    startup.push_back(s.ms);
    total.push_back(r.ms);
    status |= r.status;
  }
  const double st = bench::median(startup), tot = bench::median(total);
  std::printf("issue edit, 4 steps (300, 200, 150, 100 ms):\n");
  std::printf("  start-up (refused edit):      %8.1f ms\n", st);
  std::printf("  slowest step:                 %8.1f ms\n", slowest);
  std::printf("  sum of the steps:             %8.1f ms\n", sum);
  std::printf("  total:                        %8.1f ms\n", tot);
  std::printf("  over slowest + start-up:      %8.1f ms  -> %s\n", tot - slowest - st,
              tot < slowest + st + 0.25 * slowest ? "ok" : "SLOW");
  std::printf("  exit status:                  %8d\n", status);
  std::filesystem::remove_all(repo);
  std::filesystem::remove_all(home);
  bench::Goals goals;
  goals.check(tot < slowest + st + 0.25 * slowest,
              fmt::format("close to the slowest step plus one start-up (total {:.1f} ms, bound {:.1f} ms)", tot,
                          slowest + st + 0.25 * slowest));
  goals.check(status == 0, fmt::format("every edit exits 0 (statuses or'd: {})", status));
  return goals.finish();
}
