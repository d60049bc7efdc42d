// One-request commands against a loopback server, timed against curl
// fetching the same URL in the same run. The commands run inside a git
// working copy whose remote names the server, as they would for a user, so
// the context's git queries are part of what is timed.
// Goals: `api /user` at most 1.3x curl's median, `repo view` at most 1.5x.
// Without any terminal the table's width lookup falls back to two `tput`
// runs; the line with COLUMNS set shows `repo view` as on a terminal, whose
// size the table reads without a process.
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

std::vector<std::string> g_env;

std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Wall time of one run, exec to exit, output to /dev/null.
double run_once(std::vector<std::string> argv, const std::string& cwd, int* status = nullptr,
                const std::vector<std::string>& extra_env = {}) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  auto args = cstrs(argv);
  auto env = g_env;
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  auto envp = cstrs(env);
  std::string prog = argv[0];
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, prog.c_str(), &fa, nullptr, args.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  if (runs < 5) runs = 5;
  const std::string repo_body =
      R"({"id":"1","path":"g/r","name":"r","description":"a repository","star_count":3,"fork_count":1,)"
      R"("open_issue_count":2,"open_pull_request_count":0,"visibility_level":"Public","status":0,)"
      R"("languages":{"language":"C++","color":"#f34b7d"},"last_updated_at":"2026-01-01T00:00:00Z",)"
      R"("web_url":"http://localhost/g/r","created_at":"2025-01-01T00:00:00Z","topics":"cli,tool"})";
  const std::string user_body = R"({"id":"7","username":"me","nickname":"Me","email":"me@example.test"})";
  bench::HttpServer server(bench::GetRoutes{
      [&](const std::string& path, const std::string&) { return path == "/user" ? user_body : repo_body; }});
  const std::string host = "localhost:" + std::to_string(server.port());

  char tmpl[] = "/tmp/quarn-bench-one-request-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string tmp = tmpl;
  const std::string work = tmp + "/work";
  std::filesystem::create_directories(work);
  g_env = {"HOME=" + tmp, std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
           "QUARN_TOKEN=tok", "GIT_CONFIG_NOSYSTEM=1"};
  // A working copy with a commit, a branch and an origin, as a user has.
  std::string env_prefix = "HOME='" + tmp + "' GIT_CONFIG_NOSYSTEM=1 ";
  if (sh(env_prefix + "git -C '" + work + "' init -q -b main && " + env_prefix + "git -C '" + work +
         "' -c user.name=b -c user.email=b@e commit -q --allow-empty -m init && " + env_prefix + "git -C '" + work +
         "' remote add origin http://" + host + "/g/r.git") != 0) {
    std::fprintf(stderr, "cannot prepare the git working copy\n");
    return 1;
  }

  // A second argument names another build to time (say, the one before a change).
  const std::string bin = argc > 2 ? argv[2] : QUARN_BIN;
  const std::string api = "http://api." + host;
  auto curl = [&](const std::string& path) {
    return std::vector<std::string>{"curl",    "-s",
                                    "-o",      "/dev/null",
                                    "-H",      "Accept: application/vnd.quarn.api+json",
                                    "-H",      "Authorization: Bearer tok",
                                    api + path};
  };
  struct Case {
    const char* name;
    std::vector<std::string> cmd;
    std::vector<std::string> yardstick;
    double goal;
    std::vector<std::string> env = {};
  };
  std::vector<Case> cases = {{"quarnctl repo view", {bin, "repo", "view"}, curl("/g/r"), 1.5},
                             {"  (COLUMNS=100)", {bin, "repo", "view"}, curl("/g/r"), 1.5, {"COLUMNS=100"}},
                             {"quarnctl api /user", {bin, "api", "/user"}, curl("/user"), 1.3}};

  bool all_ok = true;
  bench::Goals goals;
  std::printf("%-22s %12s %12s %8s %s\n", "command", "median us", "curl us", "ratio", "goal");
  for (const auto& c : cases) {
    int status = 0;
    for (int i = 0; i < 5; ++i) {
      run_once(c.cmd, work, &status, c.env);
      run_once(c.yardstick, work);
    }
    if (status != 0) {
      std::printf("%-22s exits with %d\n", c.name, status);
      all_ok = false;
      goals.check(false, fmt::format("{}: exits 0 (it exits {})", c.name, status));
      continue;
    }
    std::vector<double> ours, theirs;
    // Interleaved, so a busy moment of the machine weighs on both.
    for (int i = 0; i < runs; ++i) {
      ours.push_back(run_once(c.cmd, work, nullptr, c.env));
      theirs.push_back(run_once(c.yardstick, work));
    }
    double m = median(ours), y = median(theirs), ratio = m / y;
    bool ok = ratio <= c.goal;
    all_ok = all_ok && ok;
    goals.check(ok, fmt::format("{}: at most {:.1f}x curl's median ({:.2f}x: {:.0f} us against {:.0f} us)", c.name,
                                c.goal, ratio, m, y));
    std::printf("%-22s %12.0f %12.0f %8.2f <= %.1f %s\n", c.name, m, y, ratio, c.goal, ok ? "ok" : "MISSED");
  }
  std::filesystem::remove_all(tmp);
  std::printf("%s\n", all_ok ? "all one-request goals met" : "some one-request goals missed");
  return goals.finish();
}
