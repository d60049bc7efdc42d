// quarnctl skill install of a 200-file skill against a loopback server that
// adds 20 ms to every answer. The walk fetches strictly one file after the
// other, so the goal is the server's summed answer time plus one start-up
// (within 1.2x), all requests on one connection.
//
// Then many skills of one source: install of 250, 1,000 and 4,000 skills and
// update --all over 200, 800 and 3,200 entries, in CPU seconds of the
// program. The lock file is read and written a fixed number of times per
// command, so the cost per skill must stay flat: exits 2 when the cost per
// skill at the largest size is more than twice that at the smallest.
//
//   bench_skill_install [--many-only] [--binary PATH]   (PATH: another build to compare)
#include <sys/resource.h>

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

// CPU seconds (user and system) of the children waited for so far.
double children_cpu_s() {
  rusage ru{};
  ::getrusage(RUSAGE_CHILDREN, &ru);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

// Install and update --all over many skills of one source; false when the
// cost per skill grows with their number.
bool many_skills(const std::string& bin) {
  int count = 0;
  std::string sha = "a", listing;
  bench::HttpServer server(bench::GetRoutes{[&](const std::string& path, const std::string&) -> std::string {
    if (path.ends_with("/releases/latest")) return R"({"tag_name":"v1"})";
    if (path.ends_with("/git/contents/skills")) return listing;
    if (path.ends_with("/SKILL.md")) return "---\nname: s\ndescription: d\n---\n";
    const std::string name = path.substr(path.rfind('/') + 1);
    return R"({"entries":[{"name":"SKILL.md","path":"skills/)" + name + R"(/SKILL.md","type":"blob","sha":")" + sha +
           R"("}]})";
  }});
  auto serve = [&](int n) {
    count = n;
    listing = R"({"entries":[)";
    for (int i = 0; i < count; ++i)
      listing += (i ? "," : "") + std::string(R"({"name":"s)") + std::to_string(i) + R"(","path":"skills/s)" +
                 std::to_string(i) + R"(","type":"tree"})";
    listing += "]}";
  };
  const bench::SkillSandbox box = bench::make_skill_sandbox("localhost:" + std::to_string(server.port()));
  const std::string dest = box.home + "/dest";
  auto cpu_of = [&](std::vector<std::string> args) {
    args.insert(args.begin(), bin);
    const double before = children_cpu_s();
    auto r = bench::run_in(box.work, args, box.env);
    if (r.status != 0) {
      std::printf("%s %s exited with %d\n", args[1].c_str(), args[2].c_str(), r.status);
      std::exit(1);
    }
    return children_cpu_s() - before;
  };
  auto afresh = [&] {
    std::filesystem::remove_all(dest);
    std::filesystem::remove_all(box.home + "/.agents");
  };
  const std::vector<std::string> install = {"skill", "install", "o/g/r", "--dir", dest, "--agent", "claude-code"};
  const std::vector<std::string> update = {"skill", "update", "--all", "--dir", dest, "--agent", "claude-code"};
  std::printf("%-10s %8s %10s %14s\n", "command", "skills", "CPU s", "CPU ms/skill");
  bool linear = true;
  for (const auto& [what, sizes] : {std::pair{"install", std::vector<int>{250, 1000, 4000}},
                                    std::pair{"update", std::vector<int>{200, 800, 3200}}}) {
    std::vector<double> per_skill;
    for (int n : sizes) {
      afresh();
      serve(n);
      sha = "a";
      double cpu = cpu_of(install);
      if (std::string(what) == "update") {
        sha = "b";  // every skill has work to do
        cpu = cpu_of(update);
      }
      per_skill.push_back(cpu * 1000.0 / n);
      std::printf("%-10s %8d %10.2f %14.3f\n", what, n, cpu, per_skill.back());
    }
    const double growth = per_skill.back() / per_skill.front();
    std::printf("%s: cost per skill at %d / at %d: %.2f (goal <= 2: linear)\n", what, sizes.back(), sizes.front(),
                growth);
    linear = linear && growth <= 2;
  }
  std::filesystem::remove_all(box.home);
  return linear;
}

// The 200-file skill against the slow server; false when the goal is missed.
bool one_skill(const std::string& bin) {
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
  double startup = run({bin, "--version"}, work, env, &status);
  server.reset_counters();
  double wall =
      run({bin, "skill", "install", "o/g/r", "--dir", tmp + "/dest", "--agent", "claude-code"}, work, env, &status);
  if (status != 0) {
    std::printf("skill install exited with %d\n", status);
    std::exit(1);
  }
  double served = server.served_us() / 1000.0;
  double ratio = wall / (served + startup);
  std::printf("files %d, answers %ld, connections %ld\n", kFiles, server.answers(), server.connections());
  std::printf("wall %.0f ms, server answers %.0f ms, start-up %.1f ms, ratio %.3f (goal <= 1.2)\n", wall, served,
              startup, ratio);
  std::filesystem::remove_all(tmp);
  return ratio <= 1.2 && server.connections() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = QUARN_BIN;
  bool many_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--many-only") many_only = true;
    else if (a == "--binary" && i + 1 < argc) bin = argv[++i];
  }
  if (many_only) return many_skills(bin) ? 0 : 2;
  return one_skill(bin) && many_skills(bin) ? 0 : 2;
}
