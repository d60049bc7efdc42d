// `quarnctl api` with many -F fields, many -f/-F fields repeating keys, and
// many -H headers, at three sizes each. The request goes to a closed local
// port, so the run is the command line, the body and the request being built
// (the answer is a connection refusal). Goal: time grows linearly with the
// count (the per-item column stays flat): in each case the time per item at
// the largest count (4x the smallest) is at most 2x the one at the smallest,
// as 4x the items may cost 8x (linear is 4x, quadratic 16x). Medians of three.
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/run_program.h"

namespace {

double run_ms(const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), {QUARN_BIN, "api", "http://127.0.0.1:1/x"});
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) times.push_back(bench::run_in(home, args, bench::bench_env(home)).ms);
  return bench::median(times);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/quarn-bench-api-XXXXXX";
  const std::string home = ::mkdtemp(tmpl);
  const double base = run_ms(home, {});
  std::printf("%-22s %8s %10s %14s\n", "case", "count", "ms", "us per item");
  std::printf("%-22s %8d %10.1f\n", "no fields", 0, base);
  struct Case {
    const char* name;
    std::vector<std::string> (*args)(int);
  };
  const Case cases[] = {
      {"-F distinct keys",
       [](int n) {
         std::vector<std::string> a;
         for (int i = 0; i < n; ++i) a.insert(a.end(), {"-F", "k" + std::to_string(i) + "=" + std::to_string(i)});
         return a;
       }},
      {"-f/-F half repeated",
       [](int n) {
         std::vector<std::string> a;
         for (int i = 0; i < n; ++i)
           a.insert(a.end(), {i % 2 ? "-F" : "-f", "k" + std::to_string(i / 2) + "=v" + std::to_string(i)});
         return a;
       }},
      {"-H headers",
       [](int n) {
         std::vector<std::string> a;
         for (int i = 0; i < n; ++i) a.insert(a.end(), {"-H", "X-H" + std::to_string(i) + ": v"});
         return a;
       }},
  };
  bench::Goals goals;
  for (const auto& c : cases) {
    std::vector<double> per_item;
    for (int n : {16000, 32000, 64000}) {
      const double ms = run_ms(home, c.args(n));
      per_item.push_back((ms - base) * 1000.0 / n);
      std::printf("%-22s %8d %10.1f %14.2f\n", c.name, n, ms, per_item.back());
    }
    goals.check(per_item.back() <= 2.0 * per_item.front(),
                fmt::format("{}: linear in the count (us per item at 64000 {:.2f} > 2 x {:.2f} at 16000)", c.name,
                            per_item.back(), per_item.front()));
  }
  return goals.finish();
}
