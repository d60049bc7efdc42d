// `quarnctl api` with many -F fields, many -f/-F fields repeating keys, and
// many -H headers, at three sizes each. The request goes to a closed local
// port, so the run is the command line, the body and the request being built
// (the answer is a connection refusal). Goal: time grows linearly with the
// count (the per-item column stays flat).
#include <cstdio>
#include <string>
#include <vector>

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
  for (const auto& c : cases) {
    for (int n : {16000, 32000, 64000}) {
      const double ms = run_ms(home, c.args(n));
      std::printf("%-22s %8d %10.1f %14.2f\n", c.name, n, ms, (ms - base) * 1000.0 / n);
    }
  }
  return 0;
}
