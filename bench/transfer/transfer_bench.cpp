// Transfer speed against curl on the same server, interleaved runs, medians:
//   - a large upload (release upload) against `curl -T` and a large download
//     (release download; download of an LFS file) against `curl -o`, each at
//     least 0.95 x curl's throughput (median of the per-round ratios) and peak
//     RSS at most 64 MiB, against two servers: the benchmark's own loopback
//     server, and an ordinary, slower one playing platform and storage at
//     once (Python's threading HTTP server, bench/transfer/plain_server.py),
//     where the lookup, grant and confirmation requests of quarnctl count;
//   - 1,000 small files (download --files DIR -c 8) from a server adding 20 ms
//     to every reply: wall time within 1.5 x (1,000 x 20 ms / 8), files per
//     second printed beside the serial run (-c 1).
//   - with --scale, instead: how downloads grow with the number of files, of
//     assets, of files already in the folder and of nested folders, and peak
//     RSS of a large download (scale.cpp); --sizes N,N picks some sizes only.
// Usage: bench_transfer [--size-mib N] [--rounds N] [--files N] [--bin QUARNCTL] [--scale [--sizes N,N]]
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/transfer_server.h"
#include "../support/run_program.h"

namespace {

namespace fs = std::filesystem;
using quarn::test::TransferConn;
using quarn::test::TransferRequest;
using quarn::test::TransferServer;

constexpr double kGoal = 0.95;
constexpr long kMaxRssKib = 64 * 1024;

// Python's threading HTTP server on a loopback socket made here (descriptor 3
// of the child), in `dir` (which holds big.bin). Stopped with the object.
class PlainServer {
 public:
  explicit PlainServer(const std::string& dir) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
      std::perror("plain server socket");
      std::exit(1);
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    const std::string script = (fs::path(__FILE__).parent_path() / "plain_server.py").string();
    std::vector<std::string> argv = {"/usr/bin/python3", script};
    std::vector<char*> args;
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    char* envp[] = {nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd, 3);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    // The listening socket is ready before the child runs: connections wait
    // in its backlog, so nobody has to wait for the server to start.
    if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp) != 0) {
      std::perror("python3");
      std::exit(1);
    }
    posix_spawn_file_actions_destroy(&fa);
    ::close(fd);
  }
  ~PlainServer() {
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  pid_t pid_ = -1;
};

struct Case {
  std::string label;
  std::string repo;  // the working copy both run in
  std::vector<std::string> curl;
  std::vector<std::string> quarnctl;
  std::function<bool()> check;  // after a quarnctl run: the result is right
  std::function<void()> reset;  // before every run: outputs removed
};

struct Samples {
  std::vector<double> curl, quarnctl, ratio;
  long rss_kib = 0;
  bool failed = false;
};

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string b64_small() { return "aGVsbG8gd29ybGQ="; }  // "hello world"

}  // namespace

int run_scale(const std::string& bin, const std::vector<long>& only_sizes);  // scale.cpp

int main(int argc, char** argv) {
  std::uint64_t size_mib = 512;
  int rounds = 9;
  int files = 1000;
  std::string bin = QUARN_BIN;  // another build to compare with
  bool scale = false;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale") {
      scale = true;
      continue;
    }
    if (i + 1 >= argc) break;
    std::string v = argv[++i];
    if (a == "--size-mib") size_mib = std::stoull(v);
    else if (a == "--rounds") rounds = std::max(1, std::stoi(v));
    else if (a == "--files") files = std::stoi(v);
    else if (a == "--bin") bin = v;
    else if (a == "--sizes")
      for (std::size_t at = 0; at < v.size();) {
        std::size_t comma = v.find(',', at);
        sizes.push_back(std::stol(v.substr(at, comma - at)));
        at = comma == std::string::npos ? v.size() : comma + 1;
      }
  }
  if (scale) return run_scale(bin, sizes);
  const std::uint64_t size = size_mib << 20;

  char tmpl[] = "/tmp/quarn-bench-transfer-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "serve");
  {
    std::ofstream f(dir / "big.bin", std::ios::binary);
    std::string block(1 << 20, 'u');
    for (std::uint64_t i = 0; i < size_mib; ++i) f.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  // The plain server serves the same file from its own folder.
  fs::create_hard_link(dir / "big.bin", dir / "serve/big.bin");
  PlainServer plain((dir / "serve").string());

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
    } else if (p == "/g/r/-/git/contents/big.bin") {
      conn.reply(200, R"({"type":"lfs","path":"big.bin","size":)" + std::to_string(size) + R"(,"lfs_download_url":")" +
                          srv.url("/blob") + R"("})");
    } else if (p == "/g/r/-/git/contents/many") {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string entries;
      for (int i = 0; i < files; ++i)
        entries += std::string(i ? "," : "") + R"({"path":"many/f)" + std::to_string(i) + R"("})";
      conn.reply(200, R"({"type":"tree","path":"many","entries":[)" + entries + "]}");
    } else if (p.starts_with("/g/r/-/git/contents/many/")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string path = p.substr(p.find("many/"));
      conn.reply(200, R"({"type":"blob","path":")" + path + R"(","content":")" + b64_small() + R"("})");
    } else {
      conn.reply(404, "no route");
    }
  });

  // Working copies whose remote names a server over http, so the API base is
  // http://api.localhost:PORT of that server.
  const std::vector<std::string> env = bench::bench_env((dir / "home").string());
  const std::string repo = bench::make_repo(srv.port(), env);
  const std::string plain_repo = bench::make_repo(plain.port(), env);
  const std::string big = (dir / "big.bin").string();
  const std::string curl = "/usr/bin/curl";

  auto clean_out = [&] {
    std::error_code ec;
    for (const auto& r : {repo, plain_repo}) {
      fs::remove_all(fs::path(r) / "dl", ec);
      fs::remove(fs::path(r) / "curl.bin", ec);
      fs::create_directories(fs::path(r) / "dl");
    }
  };
  auto got_file = [&](const std::string& in) {
    return [&, in] {
      std::error_code ec;
      return fs::file_size(fs::path(in) / "dl/big.bin", ec) == size;
    };
  };
  auto done = [] { return true; };
  auto upload = [&](const std::string& label, const std::string& in, const std::string& put_url) {
    return Case{label,
                in,
                {curl, "-s", "-H", "Expect:", "-o", "/dev/null", "-T", big, put_url},
                {bin, "release", "upload", "-t", "v2", big},
                done,
                [] {}};
  };
  auto release_download = [&](const std::string& label, const std::string& in, const std::string& url) {
    return Case{label,
                in,
                {curl, "-s", "-o", "curl.bin", url},
                {bin, "release", "download", "v1", "big.bin", "-o", "dl"},
                got_file(in),
                clean_out};
  };
  auto lfs_download = [&](const std::string& label, const std::string& in, const std::string& url) {
    return Case{label,
                in,
                {curl, "-s", "-o", "curl.bin", url},
                {bin, "download", "--files", "big.bin", "--local-dir", "dl"},
                got_file(in),
                clean_out};
  };
  const std::string asset = "/g/r/-/releases/download/v1/big.bin";
  std::vector<Case> cases = {
      upload("upload           own", repo, srv.url("/up")),
      upload("upload           plain", plain_repo, plain.url("/up")),
      release_download("release download own", repo, srv.url(asset)),
      release_download("release download plain", plain_repo, plain.url(asset)),
      lfs_download("lfs download     own", repo, srv.url("/blob")),
      lfs_download("lfs download     plain", plain_repo, plain.url("/big.bin")),
  };

  std::printf("transfer benchmark: %llu MiB, %d interleaved rounds, own server port %d, plain server %s\n",
              static_cast<unsigned long long>(size_mib), rounds, srv.port(), plain.url("").c_str());
  const double mib = static_cast<double>(size_mib);
  std::vector<Samples> samples(cases.size());
  // Round by round, case by case, curl and quarnctl alternating which goes
  // first, so that a busy moment of the shared machine hits both alike.
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      Case& c = cases[i];
      Samples& s = samples[i];
      double rate[2] = {0, 0};  // curl, quarnctl
      for (int k = 0; k < 2; ++k) {
        const bool is_curl = (k == 0) == (r % 2 == 0);
        c.reset();
        bench::Run run = bench::run_in(c.repo, is_curl ? c.curl : c.quarnctl, env);
        if (run.status != 0 || (!is_curl && !c.check())) {
          std::fprintf(stderr, "%s: %s run failed (status %d)\n", c.label.c_str(), is_curl ? "curl" : "quarnctl",
                       run.status);
          s.failed = true;
        }
        if (!is_curl) s.rss_kib = std::max(s.rss_kib, run.max_rss_kib);
        rate[is_curl ? 0 : 1] = mib / (run.ms / 1000.0);
      }
      s.curl.push_back(rate[0]);
      s.quarnctl.push_back(rate[1]);
      s.ratio.push_back(rate[1] / rate[0]);
    }
  }
  clean_out();

  bool all_ok = true;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Samples& s = samples[i];
    const double ratio = median_of(s.ratio);
    const bool ok = !s.failed && ratio >= kGoal && s.rss_kib <= kMaxRssKib;
    all_ok = all_ok && ok;
    std::printf(
        "%-23s curl %7.1f MiB/s   quarnctl %7.1f MiB/s   ratio %4.2f (%4.2f-%4.2f; goal >= %.2f)   "
        "peak RSS %5.1f MiB (<= %ld)  %s\n",
        cases[i].label.c_str(), median_of(s.curl), median_of(s.quarnctl), ratio,
        *std::min_element(s.ratio.begin(), s.ratio.end()), *std::max_element(s.ratio.begin(), s.ratio.end()), kGoal,
        s.rss_kib / 1024.0, kMaxRssKib / 1024, ok ? "ok" : "FAIL");
  }

  // Many small files, 20 ms per reply.
  if (files > 0) {
    bench::Run serial = bench::run_in(repo, {bin, "download", "--files", "many", "--local-dir", "s1", "-c", "1"}, env);
    bench::Run par = bench::run_in(repo, {bin, "download", "--files", "many", "--local-dir", "s8", "-c", "8"}, env);
    const double ideal = files * 0.020 / 8;
    const double s1 = serial.ms / 1000.0, s8 = par.ms / 1000.0;
    const bool many_ok = par.status == 0 && serial.status == 0 && s8 <= 1.5 * ideal;
    all_ok = all_ok && many_ok;
    std::printf(
        "%d small files, 20 ms per reply: -c 1 %6.2f s (%6.1f files/s)   -c 8 %6.2f s (%6.1f files/s)   "
        "bound %.2f s (1.5 x %.2f s)  %s\n",
        files, s1, files / s1, s8, files / s8, 1.5 * ideal, ideal, many_ok ? "ok" : "FAIL");
  }

  std::error_code ec;
  fs::remove_all(repo, ec);
  fs::remove_all(plain_repo, ec);
  fs::remove_all(dir, ec);
  return all_ok ? 0 : 1;
}
