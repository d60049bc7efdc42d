// `repo list g -L 1000`: ten pages of 100 repositories from a loopback server
// that takes a fixed time per page. The walk should cost the server's time
// plus one start-up, not a connection (or a process) per page.
// Goal: median wall time <= 1.3 x (server time of the ten pages + one
// start-up), the start-up being a one-page `repo list g -L 1` less its
// server time; one connection per run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/http_server.h"

namespace {

// The complete environment of the measured program. main fills it before the first call of
// run_once, which passes on a copy.
std::vector<std::string> g_env;

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged while
// it is used. The closing null is the end mark that posix_spawn expects.
std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Returns the wall time of one process in microseconds, from just before the spawn until it is
// reaped. argv is taken by value because cstrs needs strings it may point into as writable.
double run_once(std::vector<std::string> argv, const std::string& cwd, int* status = nullptr) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The directory change happens in the child alone, so the benchmark's own working directory
  // stays as it was.
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  auto args = cstrs(argv);
  auto env = g_env;
  auto envp = cstrs(env);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  // A child that did not exit normally gives -1, which stays non-zero when main combines the
  // statuses.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Ids and paths differ between pages as long as size is at most 1000: page 2, entry 5 has id 2005
// and path g/repo-2-5.
std::string page_of(int page, int size) {
  std::string s = "[";
  for (int i = 0; i < size; ++i) {
    if (i) s += ',';
    s += R"({"id":")" + std::to_string(page * 1000 + i) + R"(","path":"g/repo-)" + std::to_string(page) + "-" +
         std::to_string(i) +
         R"(","name":"r","description":"a repository of the benchmark","star_count":3,"fork_count":1,)"
         R"("visibility_level":"Public","status":0,"languages":{"language":"C++","color":"#f34b7d"},)"
         R"("last_updated_at":{"time":"2026-01-01T00:00:00Z","valid":true},"topics":"cli,tool","stared":false})";
  }
  return s + "]";
}

// In "page=3&page_size=100" the key "page" matches at 0 and atoi reads from offset 5, stopping at
// the '&', which gives 3. Including the '=' in the search keeps "page" from matching "page_size".
int query_int(const std::string& query, const std::string& key, int fallback) {
  auto at = query.find(key + "=");
  if (at == std::string::npos) return fallback;
  return std::atoi(query.c_str() + at + key.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  if (runs < 3) runs = 3;
  const auto delay = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 5);
  bench::HttpServer server(bench::GetRoutes{[](const std::string&, const std::string& query) {
                                              int page = query_int(query, "page", 1),
                                                  size = query_int(query, "page_size", 30);
                                              // Ten pages of 100 make up the 1000 entries asked
                                              // for; a page beyond them is an empty array.
                                              return page <= 10 ? page_of(page, size) : std::string("[]");
                                            },
                                            delay});
  const std::string host = "localhost:" + std::to_string(server.port());

  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/quarn-bench-repo-list-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string tmp = tmpl, work = tmp + "/work";
  std::filesystem::create_directories(work);
  g_env = {"HOME=" + tmp, std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
           "QUARN_TOKEN=tok", "GIT_CONFIG_NOSYSTEM=1"};
  // The assignments hold for a single shell command only, hence the prefix before each git call.
  // The && makes a failed init fail the whole line.
  std::string env_prefix = "HOME='" + tmp + "' GIT_CONFIG_NOSYSTEM=1 ";
  if (std::system((env_prefix + "git -C '" + work + "' init -q -b main && " + env_prefix + "git -C '" + work +
                   "' remote add origin http://" + host + "/g/r.git")
                      .c_str()) != 0) {
    std::fprintf(stderr, "cannot prepare the git working copy\n");
    return 1;
  }

  const std::string bin = QUARN_BIN;
  const std::vector<std::string> walk = {bin, "repo", "list", "g", "-L", "1000"};
  const std::vector<std::string> one = {bin, "repo", "list", "g", "-L", "1"};
  int status = 0;
  // These runs are not timed; they bring the program and its files into the caches before the
  // measured rounds.
  for (int i = 0; i < 3; ++i) run_once(walk, work, &status);
  if (status != 0) {
    std::printf("repo list exits with %d\n", status);
    std::printf("goal missed: repo list -L 1000 exits 0 (it exits %d)\n", status);
    return 1;
  }

  std::vector<double> walk_us, server_us, startup_us;
  long max_connections = 0, pages = 0;
  int walk_status = 0, one_status = 0;
  for (int i = 0; i < runs; ++i) {
    // The counters are cleared before each run, so the served time, connections and answers read
    // afterwards belong to that run alone.
    server.reset_counters();
    walk_us.push_back(run_once(walk, work, &status));
    walk_status |= status;
    server_us.push_back(server.served_us());
    // The maximum over the runs is kept, not a median, so a single run that opens a second
    // connection misses the goal.
    max_connections = std::max(max_connections, server.connections());
    pages = server.answers();
    server.reset_counters();
    double t = run_once(one, work, &status);
    // Or-ing keeps the result at zero only if every run exited 0. The combined figure need not be
    // an exit code of its own: 1 and 2 give 3.
    one_status |= status;
    // What remains after the server's share is the client's own cost. A one-page run of 9000 us
    // with 5100 us served counts as 3900 us of start-up.
    startup_us.push_back(t - server.served_us());
  }
  double w = median(walk_us), s = median(server_us), st = median(startup_us);
  // With 52000 us of server time and 4000 us of start-up the budget is 72800 us, which leaves
  // 16800 us for all ten pages. Paying the start-up again for each page would add 36000 us and
  // exceed it.
  double budget = 1.3 * (s + st);
  // This decides only the word printed in the summary. The exit code comes from the goals below,
  // which also require every run to exit 0.
  bool ok = w <= budget && max_connections == 1;
  std::printf("pages per run: %ld, connections per run (max): %ld\n", pages, max_connections);
  std::printf("server time of the pages (median): %.0f us (%lld ms injected per page)\n", s,
              static_cast<long long>(delay.count()));
  std::printf("one start-up (median, one-page list less its server time): %.0f us\n", st);
  std::printf("repo list -L 1000 (median): %.0f us, ratio to server + start-up: %.2f, goal <= 1.3: %s\n", w,
              w / (s + st), ok ? "ok" : "MISSED");
  std::filesystem::remove_all(tmp);
  bench::Goals goals;
  goals.check(
      w <= budget,
      fmt::format("repo list -L 1000 within 1.3 x (server + start-up) ({:.0f} us, budget {:.0f} us)", w, budget));
  goals.check(max_connections == 1, fmt::format("one connection per run (at most {})", max_connections));
  goals.check(walk_status == 0 && one_status == 0,
              fmt::format("every run exits 0 (statuses or'd: -L 1000 {}, -L 1 {})", walk_status, one_status));
  return goals.finish();
}
