// How downloads grow with what they write (bench_transfer --scale): CPU
// seconds, wall time and peak RSS of the real binary at three sizes of each
// shape, so that linear growth shows as figures doubling (or quadrupling)
// with the size, and memory staying flat where only the total grows:
//   - download --files DIR of N files of 1 KiB;
//   - release download v1 -p '*' of N assets of 1 KiB;
//   - 200 assets into a folder already holding N files (its goal: the CPU
//     does not grow with N; missed, the run exits non-zero);
//   - a chain of N nested folders, one file in each;
//   - download --files DIR of N files of 256 KiB (peak RSS).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/support/transfer_server.h"
#include "../support/run_program.h"

namespace {

namespace fs = std::filesystem;
using quarn::test::TransferConn;
using quarn::test::TransferRequest;
using quarn::test::TransferServer;

// Standard Base64 of `n` bytes of "q" (n a multiple of 3).
std::string b64_of_q(std::size_t n) {
  std::string s;
  s.reserve(n / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) s += "cXFx";
  return s;
}

std::string entries_json(const std::string& dir, int n, const std::string& type) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out +=
        std::string(i ? "," : "") + R"({"path":")" + dir + "/f" + std::to_string(i) + R"(","type":")" + type + R"("})";
  return out;
}

void print(const char* shape, long size, const bench::Run& f) {
  std::printf("%-34s %7ld   cpu %8.2f s   wall %8.2f s   peak RSS %7.1f MiB   %s\n", shape, size, f.cpu_s,
              f.ms / 1000.0, static_cast<double>(f.max_rss_kib) / 1024.0, f.status == 0 ? "ok" : "FAIL");
  std::fflush(stdout);
}

}  // namespace

int run_scale(const std::string& bin, const std::vector<long>& only_sizes) {
  // The sizes of each shape: the issue's own, or a fraction of them.
  auto sizes = [&](std::vector<long> s) {
    if (only_sizes.empty()) return s;
    std::vector<long> out;
    for (long v : s)
      for (long k : only_sizes)
        if (v == k) out.push_back(v);
    return out;
  };
  const std::string small = b64_of_q(1026);    // a file of 1 KiB (and two bytes)
  const std::string large = b64_of_q(262146);  // 256 KiB
  int files = 0;                               // of the shape being run
  int chain = 0;
  TransferServer srv([&](const TransferRequest& req, TransferConn& conn) {
    const std::string& p = req.path;
    const std::string contents = "/g/r/-/git/contents/";
    if (p == contents + "many") {
      conn.reply(200, R"({"type":"tree","path":"many","entries":[)" + entries_json("many", files, "blob") + "]}");
    } else if (p.starts_with(contents + "many/")) {
      const std::string path = p.substr(contents.size());
      conn.reply(200, R"({"type":"blob","path":")" + path + R"(","content":")" + small + R"("})");
    } else if (p == contents + "big") {
      conn.reply(200, R"({"type":"tree","path":"big","entries":[)" + entries_json("big", files, "blob") + "]}");
    } else if (p.starts_with(contents + "big/")) {
      const std::string path = p.substr(contents.size());
      conn.reply(200, R"({"type":"blob","path":")" + path + R"(","content":")" + large + R"("})");
    } else if (p.starts_with(contents + "c")) {
      // The chain: c/c/.../c, each folder holding f and the next folder.
      const std::string path = p.substr(contents.size());
      if (path.ends_with("/f")) {
        conn.reply(200, R"({"type":"blob","path":")" + path + R"(","content":")" + small + R"("})");
        return;
      }
      const std::size_t depth = (path.size() + 1) / 2;
      std::string entries = R"({"path":")" + path + R"(/f","type":"blob"})";
      if (static_cast<int>(depth) < chain) entries += R"(,{"path":")" + path + R"(/c","type":"tree"})";
      conn.reply(200, R"({"type":"tree","path":")" + path + R"(","entries":[)" + entries + "]}");
    } else if (p == "/g/r/-/releases/tags/v1") {
      std::string assets;
      for (int i = 0; i < files; ++i)
        assets += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","name":"a)" + std::to_string(i) +
                  R"(.bin"})";
      conn.reply(200, R"({"id":"9","tag_name":"v1","assets":[)" + assets + "]}");
    } else if (p.starts_with("/g/r/-/releases/download/v1/")) {
      conn.reply(200, std::string(1024, 'a'), "application/octet-stream");
    } else {
      conn.reply(404, "no route");
    }
  });

  char tmpl[] = "/tmp/quarn-bench-scale-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  fs::create_directories(dir / "home");
  const std::vector<std::string> env = bench::bench_env((dir / "home").string());
  const std::string repo = bench::make_repo(srv.port(), env);
  auto fresh = [&] {
    std::error_code ec;
    fs::remove_all(fs::path(repo) / "dl", ec);
  };
  std::printf("download scale benchmark: %s\n", bin.c_str());
  bool ok = true;
  auto note = [&](const char* shape, long size, const bench::Run& f) {
    ok = ok && f.status == 0;
    print(shape, size, f);
  };

  for (long n : sizes({1000, 4000, 16000})) {
    files = static_cast<int>(n);
    fresh();
    note("download --files, 1 KiB files", n,
         bench::run_in(repo, {bin, "download", "--files", "many", "--local-dir", "dl"}, env));
  }
  for (long n : sizes({500, 2000, 8000})) {
    files = static_cast<int>(n);
    fresh();
    note("release download -p '*', assets", n,
         bench::run_in(repo, {bin, "release", "download", "v1", "-p", "*", "-o", "dl"}, env));
  }
  // Goal: the folder's leftovers are swept once per run, so the CPU of 200
  // assets does not follow the files already there (swept once per asset it
  // grows 32-fold from the smallest size to the largest).
  std::vector<std::pair<long, double>> crowded;
  for (long n : sizes({25000, 50000, 100000})) {
    files = 200;
    fresh();
    fs::create_directories(fs::path(repo) / "dl");
    for (long i = 0; i < n; ++i) {
      const std::string p = (fs::path(repo) / "dl" / ("old-" + std::to_string(i))).string();
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    const bench::Run f = bench::run_in(repo, {bin, "release", "download", "v1", "-p", "*", "-o", "dl"}, env);
    note("200 assets, files already there", n, f);
    crowded.emplace_back(n, f.cpu_s);
  }
  if (crowded.size() >= 2) {
    const auto [n0, cpu0] = crowded.front();
    const auto [n1, cpu1] = crowded.back();
    const double limit = 2 * cpu0 + 0.1;
    const bool met = cpu1 <= limit;
    ok = ok && met;
    std::printf("  goal: cpu at %ld files <= 2 x cpu at %ld + 0.1 s (%.2f s): %.2f s   %s\n", n1, n0, limit, cpu1,
                met ? "ok" : "MISSED");
    std::fflush(stdout);
  }
  for (long n : sizes({200, 400, 800})) {
    chain = static_cast<int>(n);
    fresh();
    note("nested folders, a file in each", n,
         bench::run_in(repo, {bin, "download", "--files", "c", "--local-dir", "dl"}, env));
  }
  for (long n : sizes({200, 400, 800})) {
    files = static_cast<int>(n);
    fresh();
    note("download --files, 256 KiB files", n,
         bench::run_in(repo, {bin, "download", "--files", "big", "--local-dir", "dl"}, env));
  }
  fresh();
  std::error_code ec;
  fs::remove_all(repo, ec);
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
