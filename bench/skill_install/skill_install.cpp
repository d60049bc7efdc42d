// quarnctl skill install of a 200-file skill against a loopback server that
// adds 20 ms to every answer. The walk fetches strictly one file after the
// other, so the goal is the server's summed answer time plus one start-up
// (within 1.2x), all requests on one connection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/http_server.h"
#include "../support/run_program.h"

namespace {

double run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
           int* status) {
  bench::Run r = bench::run_in(cwd, argv, env);
  *status = r.status;
  return r.ms;
}

}  // namespace

int main() {
  constexpr int kFiles = 200;
  std::string listing = R"({"entries":[{"name":"SKILL.md","path":"skills/big/SKILL.md","type":"blob","sha":"s"})";
  for (int i = 1; i < kFiles; ++i)
    listing += R"(,{"name":"f)" + std::to_string(i) + R"(.md","path":"skills/big/f)" + std::to_string(i) +
               R"(.md","type":"blob","sha":"x"})";
  listing += "]}";
  bench::HttpServer server(
      bench::GetRoutes{[&](const std::string& path, const std::string&) -> std::string {
                         if (path.ends_with("/releases/latest")) return R"({"tag_name":"v1"})";
                         if (path.ends_with("/git/contents/skills"))
                           return R"({"entries":[{"name":"big","path":"skills/big","type":"tree"}]})";
                         if (path.ends_with("/git/contents/skills/big")) return listing;
                         if (path.ends_with("/SKILL.md")) return "---\nname: big\ndescription: d\n---\n# Big\n";
                         return std::string(2048, 'x');
                       },
                       std::chrono::milliseconds(20)});
  const std::string host = "localhost:" + std::to_string(server.port());

  const bench::SkillSandbox box = bench::make_skill_sandbox(host);
  const std::string &tmp = box.home, &work = box.work;
  const std::vector<std::string>& env = box.env;

  int status = 0;
  // The start-up of one process that sends nothing.
  double startup = run({QUARN_BIN, "--version"}, work, env, &status);
  server.reset_counters();
  double wall = run({QUARN_BIN, "skill", "install", "o/g/r", "--dir", tmp + "/dest", "--agent", "claude-code"}, work,
                    env, &status);
  if (status != 0) {
    std::printf("skill install exited with %d\n", status);
    return 1;
  }
  double served = server.served_us() / 1000.0;
  double ratio = wall / (served + startup);
  std::printf("files %d, answers %ld, connections %ld\n", kFiles, server.answers(), server.connections());
  std::printf("wall %.0f ms, server answers %.0f ms, start-up %.1f ms, ratio %.3f (goal <= 1.2)\n", wall, served,
              startup, ratio);
  std::filesystem::remove_all(tmp);
  return ratio <= 1.2 && server.connections() == 1 ? 0 : 2;
}
