// issue list -L 1000 against a server that answers 10 pages of 100 issues,
// each page held back by a fixed delay.
// Goal: total <= 1.3 x (sum of the server's answer times) + one start-up, and
// the ten pages share one connection (medians of seven runs; every run
// exits 0).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/http_server.h"
#include "../support/run_program.h"

namespace {

constexpr int kPages = 10;
// With ten pages at 40 ms each the server's share is at least 400 ms, so the 1.3 factor leaves the
// client about 120 ms beyond its start-up.
constexpr std::chrono::milliseconds kDelay{40};

// `page` counts from 0 here: page 0 holds numbers 0 to 99 and page 9 holds 900 to 999, so no
// number repeats across pages.
std::string page_body(int page) {
  std::string out = "[";
  for (int i = 0; i < 100; ++i) {
    const int n = page * 100 + i;
    if (i) out += ",";
    out += "{\"number\":\"" + std::to_string(n) + "\",\"title\":\"Issue number " + std::to_string(n) +
           " with a title of ordinary length\",\"state\":\"open\",\"priority\":\"P2\","
           "\"labels\":[{\"id\":\"1\",\"name\":\"bug\",\"color\":\"ff0000\"}],"
           "\"author\":{\"username\":\"alice\",\"nickname\":\"Alice\"},"
           "\"assignees\":[{\"username\":\"bob\",\"nickname\":\"Bob\"}],"
           "\"created_at\":\"2024-01-01T00:00:00Z\",\"updated_at\":\"2024-02-01T00:00:00Z\","
           "\"last_acted_at\":\"2024-02-01T00:00:00Z\",\"comment_count\":3}";
  }
  return out + "]";
}

}  // namespace

int main() {
  std::vector<std::string> pages;
  for (int p = 0; p < kPages; ++p) pages.push_back(page_body(p));
  // The bodies are built beforehand so that a request costs a lookup and the delay. The handler
  // refers to `pages`, which is declared first and so outlives the server.
  bench::HttpServer server([&](const std::string&, const std::string& target) {
    const auto at = target.find("page=");
    // A target without a page counts as page 1, served from pages[0]; page 11, or text that atoi
    // reads as 0, gets an empty array after the same delay.
    const int page = at == std::string::npos ? 1 : std::atoi(target.c_str() + at + 5);
    return bench::Answer{200, page >= 1 && page <= kPages ? pages[page - 1] : "[]", kDelay};
  });
  // mkdtemp writes the final name into this buffer, so it has to be a writable array.
  char home_tmpl[] = "/tmp/quarn-bench-home-XXXXXX";
  const std::string home = ::mkdtemp(home_tmpl);
  const auto env = bench::bench_env(home);
  const std::string repo = bench::make_repo(server.port(), env);

  constexpr int kRuns = 7;
  std::vector<double> startup, total, served;
  long conns = 0;
  int status = 0;
  for (int i = 0; i < kRuns + 1; ++i) {
    // One start-up: the same command with nothing to fetch (context, git and
    // argument work, no request).
    auto s = bench::run_in(repo, {QUARN_BIN, "issue", "list", "-L", "0"}, env);
    // Reset after the start-up run, so that the busy time and connections read below belong to the
    // full list alone.
    server.reset_counters();
    auto r = bench::run_in(repo, {QUARN_BIN, "issue", "list", "-L", "1000"}, env);
    if (i == 0) continue;  // warm-up
    startup.push_back(s.ms);
    total.push_back(r.ms);
    served.push_back(server.busy_ms());
    // The maximum, not the median: one run that opens a second connection is enough to miss the
    // goal.
    conns = std::max(conns, server.connections());
    // Or'd together, so a non-zero status from any measured list survives to the final check.
    status |= r.status;
  }
  const double st = bench::median(startup), tot = bench::median(total), srv = bench::median(served);
  // For example, 400 ms served and a 20 ms start-up give a budget of 540 ms.
  const double budget = 1.3 * srv + st;
  std::printf("issue list -L 1000: %d pages, server delay %lld ms each\n", kPages,
              static_cast<long long>(kDelay.count()));
  std::printf("  start-up (issue list -L 0):   %8.1f ms\n", st);
  std::printf("  server answer time, summed:   %8.1f ms\n", srv);
  std::printf("  total:                        %8.1f ms\n", tot);
  std::printf("  budget 1.3 x server + start:  %8.1f ms  -> %s\n", budget, tot <= budget ? "ok" : "OVER");
  std::printf("  connections per run (max):    %8zu     -> %s\n", conns, conns == 1 ? "ok" : "MORE THAN ONE");
  std::printf("  exit status:                  %8d\n", status);
  std::filesystem::remove_all(repo);
  std::filesystem::remove_all(home);
  bench::Goals goals;
  goals.check(tot <= budget,
              fmt::format("total within 1.3 x server + start-up ({:.1f} ms, budget {:.1f} ms)", tot, budget));
  // Zero fails too, so runs that never reached the server cannot pass.
  goals.check(conns == 1, fmt::format("the ten pages share one connection ({} connections)", conns));
  goals.check(status == 0, fmt::format("every list exits 0 (statuses or'd: {})", status));
  return goals.finish();
}
