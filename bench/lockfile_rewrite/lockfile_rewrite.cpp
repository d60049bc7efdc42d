// quarnctl skill install while the shared lock file holds a member of another
// tool with N keys (10k, 80k, 160k, 300k). The install rewrites the file
// under its lock, keeping that member as written: the time beyond an install
// with an empty lock file must grow linearly in N. Exits 2 when the cost per
// key at 300k is more than three times the cost per key at 80k.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/http_server.h"
#include "../support/run_program.h"

namespace {

std::string lock_with_keys(int keys) {
  std::string theirs = R"({"sourceType":"other")";
  for (int i = 0; i < keys; ++i) theirs += ",\"k" + std::to_string(keys - i) + "\":" + std::to_string(i);
  theirs += '}';
  return R"({"version":3,"skills":{"theirs":)" + theirs + "}}";
}

}  // namespace

int main() {
  bench::HttpServer server(bench::GetRoutes{[](const std::string& path, const std::string&) -> std::string {
    if (path.ends_with("/releases/latest")) return R"({"tag_name":"v1"})";
    if (path.ends_with("/git/contents/skills"))
      return R"({"entries":[{"name":"sk1","path":"skills/sk1","type":"tree"}]})";
    if (path.ends_with("/git/contents/skills/sk1"))
      return R"({"entries":[{"name":"SKILL.md","path":"skills/sk1/SKILL.md","type":"blob","sha":"s"}]})";
    return "---\nname: sk1\ndescription: d\n---\n# Sk1\n";
  }});
  const std::string host = "localhost:" + std::to_string(server.port());

  const bench::SkillSandbox box = bench::make_skill_sandbox(host);
  const std::string &tmp = box.home, &work = box.work, lock = tmp + "/.agents/.skill-lock.json";
  const std::vector<std::string>& env = box.env;
  std::filesystem::create_directories(tmp + "/.agents");

  // The best of three installs over a fresh copy of the file.
  auto install_ms = [&](int keys) {
    const std::string text = lock_with_keys(keys);
    double best = 1e18;
    for (int round = 0; round < 3; ++round) {
      std::ofstream(lock, std::ios::binary | std::ios::trunc) << text;
      auto r = bench::run_in(
          work,
          {QUARN_BIN, "skill", "install", "o/g/r", "sk1", "--force", "--dir", tmp + "/dest", "--agent", "claude-code"},
          env);
      if (r.status != 0) {
        std::printf("skill install exited with %d at %d keys\n", r.status, keys);
        std::exit(1);
      }
      best = std::min(best, r.ms);
    }
    return best;
  };

  const double base = install_ms(0);
  std::printf("install with an empty lock file: %.1f ms\n", base);
  std::printf("%8s %10s %12s %14s\n", "keys", "wall ms", "beyond ms", "us per key");
  double per_key_10k = 0, per_key_300k = 0;
  for (int keys : {10000, 80000, 160000, 300000}) {
    const double wall = install_ms(keys);
    const double per_key = (wall - base) * 1000.0 / keys;
    std::printf("%8d %10.1f %12.1f %14.3f\n", keys, wall, wall - base, per_key);
    if (keys == 10000) per_key_10k = per_key;
    if (keys == 300000) per_key_300k = per_key;
  }
  std::filesystem::remove_all(tmp);
  // Thirty times the keys: a cost per key that grows with them (a search per
  // key) shows as a ratio near thirty, a linear rewrite near one.
  const double growth = per_key_300k / per_key_10k;
  std::printf("cost per key at 300k / at 10k: %.2f (goal <= 2: linear)\n", growth);
  return growth <= 2 ? 0 : 2;
}
