// pr view against a loopback server that delays every reply by D ms: the four
// requests (pull, assignees, comments, reviews) run together, so the wall time
// should be close to one start-up plus D, not plus 4 x D.
// Goal: (delayed - undelayed) <= 1.5 x D.
//
//   bench_pr_view [delay_ms=300] [runs=7]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/http_server.h"

namespace fs = std::filesystem;

namespace {

// The server's handler loads this afresh for each reply, so main can switch between the undelayed
// and the delayed round without restarting the server. It is stored only between runs, when no
// child is waiting on an answer.
std::atomic<int> g_delay_ms{0};

// Runs one command to its end with both outputs discarded and returns its exit code. The result is
// 127 when the child cannot enter cwd or execute the program, and 128 when it did not exit
// normally. argv[0] must be a path, since execve does not search PATH.
int run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    // _exit rather than exit, so the child does not flush stdio buffers copied from the parent or
    // run its exit handlers.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // The arrays borrow the strings of argv and env, and each needs a closing null pointer. execve
    // does not write to the strings, which is what makes the const_cast acceptable.
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    int null = open("/dev/null", 1);
    dup2(null, 1);
    dup2(null, 2);
    execve(a[0], a.data(), e.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// Times whole processes, from before the fork until the child is reaped. One failed run ends the
// benchmark, because its time would say nothing about the command.
double median_ms(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
                 int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = run(argv, cwd, env);
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "pr view exited with %d\n", rc);
      std::exit(1);
    }
    t.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(t.begin(), t.end());
  // With 7 runs this is index 3, the fourth smallest; an even count takes the upper of the two
  // middle values. It needs at least one run.
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int delay = argc > 1 ? std::atoi(argv[1]) : 300;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;

  const std::map<std::string, std::string> routes = {
      {"/g/r/-/pulls/1", R"({"number":"1","title":"bench","state":"open"})"},
      {"/g/r/-/pulls/1/assignees", R"([{"username":"a"}])"},
      {"/g/r/-/pulls/1/comments", R"([{"id":"1","body":"c"}])"},
      {"/g/r/-/pulls/1/reviews", R"([{"id":"2","state":"approved"}])"}};
  // Every answer held back for the delay of the current round.
  bench::HttpServer server([&](const std::string&, const std::string& target) {
    // The query is cut off before the lookup, so "/g/r/-/pulls/1/comments?page=1" finds the
    // comments route. Without a '?', find gives npos and the whole target is kept.
    auto it = routes.find(target.substr(0, target.find('?')));
    return bench::Answer{it == routes.end() ? 404 : 200, it == routes.end() ? "{}" : it->second,
                         std::chrono::milliseconds(g_delay_ms.load())};
  });
  const int port = server.port();

  const fs::path dir = fs::temp_directory_path() / ("bench_pr_view." + std::to_string(getpid()));
  fs::create_directories(dir / "home");
  const std::string remote = "http://localhost:" + std::to_string(port) + "/g/r.git";
  const std::string git = "/usr/bin/git";
  // The child gets exactly these variables and inherits none. The new HOME and GIT_CONFIG_NOSYSTEM
  // keep the machine's git settings out of the measurement.
  std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "PATH=/usr/bin:/bin", "QUARN_TOKEN=tok",
                                  "GIT_CONFIG_NOSYSTEM=1", "GIT_TERMINAL_PROMPT=0"};
  run({git, "init", "-q", dir.string()}, dir.string(), env);
  run({git, "remote", "add", "origin", remote}, dir.string(), env);

  const std::vector<std::string> cmd = {QUARN_BIN, "pr", "view", "1", "--comments", "--reviews"};
  g_delay_ms = 0;
  median_ms(cmd, dir.string(), env, 2);  // warm caches
  const double base = median_ms(cmd, dir.string(), env, runs);
  g_delay_ms = delay;
  const double slow = median_ms(cmd, dir.string(), env, runs);

  // The subtraction cancels start-up and the undelayed cost of the requests. With a base of 20 ms
  // and a delayed median of 330 ms at a 300 ms delay, extra is 310 ms, or 1.03 x; two waits in
  // sequence would already reach 2 x and miss the goal.
  const double extra = slow - base;
  std::printf("pr view, 4 requests, each reply delayed %d ms (median of %d runs)\n", delay, runs);
  std::printf("  undelayed (start-up + requests): %8.1f ms\n", base);
  std::printf("  delayed:                         %8.1f ms\n", slow);
  std::printf("  added by the delay:              %8.1f ms = %.2f x delay (sequential would be 4.00 x)\n", extra,
              extra / delay);
  std::printf("  goal: added <= 1.5 x delay: %s\n", extra <= 1.5 * delay ? "met" : "NOT met");

  fs::remove_all(dir);
  bench::Goals goals;
  goals.check(extra <= 1.5 * delay, fmt::format("added by the delay at most 1.5 x {} ms ({:.1f} ms = {:.2f} x)", delay,
                                                extra, extra / delay));
  return goals.finish();
}
