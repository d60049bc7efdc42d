// Transfer speed against curl on the same loopback server in the same run:
//   - one 1 GiB upload (release asset-upload) and one 1 GiB download (release
//     download): each at least 80% of curl's throughput, peak RSS at most 64 MiB;
//   - 1,000 small files (download --files DIR -c 8) from a server adding 20 ms
//     to every reply: wall time within 1.5 x (1,000 x 20 ms / 8), files per
//     second printed beside the serial run (-c 1).
// Usage: bench_transfer [--size-mib N] [--files N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/transfer_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quarn::test::TransferConn;
using quarn::test::TransferRequest;
using quarn::test::TransferServer;
using Clock = std::chrono::steady_clock;

struct Run {
  int status = -1;
  double seconds = 0;
  long max_rss_kib = 0;
};

// Runs argv in `cwd` with `env` added, output discarded; wall time and peak RSS.
Run run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& e : env) envs.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  auto t0 = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data()) != 0) {
    std::perror(argv[0].c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  Run r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.max_rss_kib = ru.ru_maxrss;
  return r;
}

std::string b64_small() { return "aGVsbG8gd29ybGQ="; }  // "hello world"

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size_mib = 1024;
  int files = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--size-mib") size_mib = std::stoull(argv[i + 1]);
    else if (a == "--files") files = std::stoi(argv[i + 1]);
  }
  const std::uint64_t size = size_mib << 20;
  const std::string bin = QUARN_BIN;

  TransferServer srv([&](const TransferRequest& req, TransferConn& conn) {
    const std::string& p = req.path;
    if (req.method == "PUT") {
      conn.read_body(req.content_length);
      conn.reply(200, "{}");
    } else if (req.method == "POST" && p == "/verify") {
      conn.reply(200, "{}");
    } else if (req.method == "POST" && p.ends_with("/asset-upload-url")) {
      conn.read_body(req.content_length);
      conn.reply(200, R"({"upload_url":")" + srv.url("/up") + R"(","verify_url":")" + srv.url("/verify") + R"("})");
    } else if (p == "/g/r/-/releases/tags/v1") {
      conn.reply(200, R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"big.bin"}]})");
    } else if (p == "/g/r/-/releases/tags/v2") {
      conn.reply(200, R"({"id":"10","tag_name":"v2","assets":[]})");
    } else if (p == "/g/r/-/releases/download/v1/big.bin" || p == "/blob") {
      conn.send_head(200, size, "Content-Type: application/octet-stream\r\n");
      conn.send_fill(size);
    } else if (p == "/g/r/-/git/contents/many") {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string entries;
      for (int i = 0; i < files; ++i)
        entries += std::string(i ? "," : "") + R"({"path":"many/f)" + std::to_string(i) + R"("})";
      conn.reply(200, R"({"type":"tree","path":"many","entries":[)" + entries + "]}");
    } else if (p.starts_with("/g/r/-/git/contents/many/") || p.starts_with("/small/")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string path = p.substr(p.find("many/"));
      conn.reply(200, R"({"type":"blob","path":")" + path + R"(","content":")" + b64_small() + R"("})");
    } else {
      conn.reply(404, "no route");
    }
  });

  fs::path dir = fs::temp_directory_path() / ("quarn-bench-transfer-" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  const std::string cwd = dir.string();
  // A working copy whose remote names the loopback server over http, so the
  // API base is http://api.localhost:PORT.
  const std::string git = "/usr/bin/git";
  run({git, "init", "-q", "-b", "main"}, cwd);
  run({git, "remote", "add", "origin", "http://localhost:" + std::to_string(srv.port()) + "/g/r.git"}, cwd);
  const std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "QUARN_TOKEN=bench-token",
                                        "GIT_CONFIG_NOSYSTEM=1"};

  {
    std::ofstream f(dir / "big.bin", std::ios::binary);
    std::string block(1 << 20, 'u');
    for (std::uint64_t i = 0; i < size_mib; ++i) f.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const double mib = static_cast<double>(size_mib);
  auto rate = [&](const Run& r) { return mib / r.seconds; };
  bool all_ok = true;

  std::printf("transfer benchmark: %llu MiB, loopback port %d\n", static_cast<unsigned long long>(size_mib),
              srv.port());

  // Upload: curl -T against the same PUT route, then the release upload.
  Run cu = run({"/usr/bin/curl", "-s", "-H", "Expect:", "-o", "/dev/null", "-T", "big.bin", srv.url("/up")}, cwd);
  Run qu = run({bin, "release", "asset-upload", "-t", "v2", "big.bin"}, cwd, env);
  double up_ratio = rate(qu) / rate(cu);
  bool up_ok = qu.status == 0 && up_ratio >= 0.8 && qu.max_rss_kib <= 64 * 1024;
  all_ok = all_ok && up_ok;
  std::printf(
      "upload   curl %8.1f MiB/s   quarnctl %8.1f MiB/s   ratio %5.2f (>= 0.80)   peak RSS %6.1f MiB (<= 64)  %s\n",
      rate(cu), rate(qu), up_ratio, qu.max_rss_kib / 1024.0, up_ok ? "ok" : "FAIL");

  // Download: curl -o against the same body, then the release download.
  Run cd = run({"/usr/bin/curl", "-s", "-o", "curl.bin", srv.url("/blob")}, cwd);
  fs::create_directories(dir / "dl");
  Run qd = run({bin, "release", "download", "v1", "big.bin", "-o", "dl"}, cwd, env);
  double down_ratio = rate(qd) / rate(cd);
  bool down_ok =
      qd.status == 0 && down_ratio >= 0.8 && qd.max_rss_kib <= 64 * 1024 && fs::file_size(dir / "dl/big.bin") == size;
  all_ok = all_ok && down_ok;
  std::printf(
      "download curl %8.1f MiB/s   quarnctl %8.1f MiB/s   ratio %5.2f (>= 0.80)   peak RSS %6.1f MiB (<= 64)  %s\n",
      rate(cd), rate(qd), down_ratio, qd.max_rss_kib / 1024.0, down_ok ? "ok" : "FAIL");
  fs::remove(dir / "curl.bin");
  fs::remove(dir / "dl/big.bin");
  fs::remove(dir / "big.bin");

  // Many small files, 20 ms per reply.
  Run serial = run({bin, "download", "--files", "many", "--local-dir", "s1", "-c", "1"}, cwd, env);
  Run par = run({bin, "download", "--files", "many", "--local-dir", "s8", "-c", "8"}, cwd, env);
  const double ideal = files * 0.020 / 8;
  bool many_ok = par.status == 0 && serial.status == 0 && par.seconds <= 1.5 * ideal;
  all_ok = all_ok && many_ok;
  std::printf(
      "%d small files, 20 ms per reply: -c 1 %6.2f s (%6.1f files/s)   -c 8 %6.2f s (%6.1f files/s)   "
      "bound %.2f s (1.5 x %.2f s)  %s\n",
      files, serial.seconds, files / serial.seconds, par.seconds, files / par.seconds, 1.5 * ideal, ideal,
      many_ok ? "ok" : "FAIL");

  std::error_code ec;
  fs::remove_all(dir, ec);
  return all_ok ? 0 : 1;
}
