// What one request costs the client, whatever the number in flight: the real
// binary downloads the same N small files (download --files DIR) at a low and
// a high --concurrency, and its CPU seconds (user and system) are compared,
// medians of interleaved rounds. Each file's reply is held 1 ms per slot of
// the setting (4 ms at -c 4, about a second at -c 1024), so that the high
// setting really has that many transfers open at once while both ask at the
// same pace; the peak the server saw is printed beside it.
// Goal: CPU at the high setting at most 2 x CPU at the low one. Missed, the
// run exits non-zero, naming it.
// Usage: bench_request_cost [--files N] [--low C] [--high C] [--rounds N] [--hold-us-per-slot N] [--bin QUARNCTL]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../../tests/support/transfer_server.h"
#include "../support/goals.h"
#include "../support/run_program.h"

namespace {

namespace fs = std::filesystem;
using quarn::test::TransferConn;
using quarn::test::TransferRequest;
using quarn::test::TransferServer;

constexpr double kGoalRatio = 2.0;

// Lets the child open a descriptor for every transfer of the high setting
// (its connection, the staged file, the folder) with room to spare; the
// limit is inherited through posix_spawn.
rlim_t raise_descriptor_limit(rlim_t want) {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  if (rl.rlim_cur < want) {
    rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? want : std::min(want, rl.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &rl);
    ::getrlimit(RLIMIT_NOFILE, &rl);
  }
  return rl.rlim_cur;
}

struct Measure {
  bench::Run run;
  int peak_in_flight = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int files = 2048, low = 4, high = 1024, rounds = 3, hold_us = 1000;
  std::string bin = QUARN_BIN;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--files") files = std::stoi(v);
    else if (a == "--low") low = std::stoi(v);
    else if (a == "--high") high = std::stoi(v);
    else if (a == "--rounds") rounds = std::max(1, std::stoi(v));
    else if (a == "--hold-us-per-slot") hold_us = std::stoi(v);
    else if (a == "--bin") bin = v;
  }
  const rlim_t limit = raise_descriptor_limit(static_cast<rlim_t>(high) * 4 + 1024);

  // The file's content: "hello world" in Base64.
  const std::string blob = R"(","content":"aGVsbG8gd29ybGQ="})";
  std::string entries;
  for (int i = 0; i < files; ++i) entries += fmt::format(R"({}{{"path":"many/f{}","type":"blob"}})", i ? "," : "", i);
  const std::string tree = R"({"type":"tree","path":"many","entries":[)" + entries + "]}";

  char tmpl[] = "/tmp/quarn-bench-request-cost-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  fs::create_directories(dir / "home");
  const std::vector<std::string> env = bench::bench_env((dir / "home").string());

  // A server of its own for each run, so that its connection threads end with the run.
  auto measure = [&](int concurrency) {
    std::atomic<int> in_flight{0}, peak{0};
    Measure m;
    TransferServer srv([&](const TransferRequest& req, TransferConn& conn) {
      const std::string contents = "/g/r/-/git/contents/";
      if (req.path == contents + "many") {
        conn.reply(200, tree);
      } else if (req.path.starts_with(contents + "many/")) {
        const int n = ++in_flight;
        for (int p = peak.load(); n > p && !peak.compare_exchange_weak(p, n);) {}
        std::this_thread::sleep_for(std::chrono::microseconds(hold_us) * concurrency);
        --in_flight;
        conn.reply(200, R"({"type":"blob","path":")" + req.path.substr(contents.size()) + blob);
      } else {
        conn.reply(404, "no route");
      }
    });
    const std::string repo = bench::make_repo(srv.port(), env);
    m.run = bench::run_in(
        repo, {bin, "download", "--files", "many", "--local-dir", "dl", "-c", std::to_string(concurrency)}, env);
    m.peak_in_flight = peak.load();
    std::error_code ec;
    fs::remove_all(repo, ec);
    return m;
  };

  std::printf("request cost benchmark: %d files, -c %d against -c %d, %d rounds, replies held %d us a slot, %s\n",
              files, high, low, rounds, hold_us, bin.c_str());
  std::printf("descriptor limit of the runs: %llu\n", static_cast<unsigned long long>(limit));
  std::fflush(stdout);
  std::vector<double> cpu_low, cpu_high;
  int peak_high = 0;
  bool failed = false;
  // The two settings alternate which goes first, so that a busy moment of a
  // shared machine hits both alike.
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      const bool is_high = (k == 0) == (r % 2 == 0);
      const int c = is_high ? high : low;
      const Measure m = measure(c);
      failed = failed || m.run.status != 0;
      (is_high ? cpu_high : cpu_low).push_back(m.run.cpu_s);
      if (is_high) peak_high = std::max(peak_high, m.peak_in_flight);
      std::printf("  round %d  -c %-5d cpu %6.2f s   wall %6.2f s   peak in flight %5d   %s\n", r + 1, c, m.run.cpu_s,
                  m.run.ms / 1000.0, m.peak_in_flight, m.run.status == 0 ? "ok" : "FAIL");
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);

  const double lo = bench::median(cpu_low), hi = bench::median(cpu_high);
  const double ratio = lo > 0 ? hi / lo : 0;
  std::printf("%d files: -c %d cpu %.2f s   -c %d cpu %.2f s   ratio %.2f (goal <= %.1f)   peak in flight %d\n", files,
              low, lo, high, hi, ratio, kGoalRatio, peak_high);
  bench::Goals goals;
  goals.check(!failed, "every run downloads every file");
  goals.check(ratio <= kGoalRatio,
              fmt::format("CPU of {} files at -c {} ({:.2f} s) at most {:.1f} x at -c {} ({:.2f} s): "
                          "{:.2f} x",
                          files, high, hi, kGoalRatio, low, lo, ratio));
  return goals.finish();
}
