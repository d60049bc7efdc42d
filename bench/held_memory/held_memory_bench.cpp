// What a run holds against what it reads or sends, at growing sizes:
//  1. `api --paginate --jq .id` over pages of 1,000 distinct items;
//  2. `api --jq .nothing` and `api --jq .` over one answer of many items,
//     and the answer printed raw;
//  3. `issue comment N --body-file F`, a request body from a large file;
//  4. `api --paginate` and `api --paginate --jq .` near the walk's bound:
//     up to 120,000 items of 1,000 numbers (some 240 MB read, the bound
//     being 256 MiB of held items).
// Each row: the peak resident set of the program, less that of the smallest
// run of its part (the program's own start-up), per byte read or sent.
// Goal: that share stays under a small bound at every size (3 for the
// filtered pages, 4 for a filtered answer, whole or not, whose output is
// written as it is made, 1.4 for an answer printed raw, held about once, 2.5
// for a request body: never a parsed whole, nor the worst case of escaping,
// 1.5 for a walk near its bound, which holds its items' texts and writes its
// output from them as it is made, and under 1 GiB in all there), and at the
// largest size it is at most 1.5 times what it is at the smallest (linear).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/http_server.h"
#include "../support/run_program.h"

namespace {

int page_in(const std::string& target) {
  const auto at = target.find("page=");
  return at == std::string::npos ? 1 : std::atoi(target.c_str() + at + 5);
}

// Page `page` of `items` objects, each differing from those of every other page.
std::string page_of(int page, int items) {
  std::string s = "[";
  for (int i = 0; i < items; ++i) {
    if (i) s += ',';
    s += R"({"id":)" + std::to_string(page * items + i) + R"(,"name":"item of the bench","state":"open"})";
  }
  return s + "]";
}

// Page `page` of 1,000 arrays of 1,000 numbers, each new to this page.
std::string wide_page(int page) {
  std::string rest;
  for (int i = 1; i < 1000; ++i) rest += ",0";
  std::string s = "[";
  for (int i = 0; i < 1000; ++i) s += (i ? "," : "") + ("[" + std::to_string(page * 1000 + i)) + rest + "]";
  return s + "]";
}

// Its size, without making it here (see below).
double size_of_wide_page(int page) {
  double n = 2 + 999;
  for (int i = 0; i < 1000; ++i) n += 2 + std::to_string(page * 1000 + i).size() + 999 * 2;
  return n;
}

// The size of page_of(page, items), without making it here: this process
// stays small, as the children it spawns count its memory until they exec.
double size_of_page(int page, int items) {
  double n = 2 + (items > 0 ? items - 1 : 0);
  for (int i = 0; i < items; ++i)
    n += static_cast<double>(std::string(R"({"id":,"name":"item of the bench","state":"open"})").size() +
                             std::to_string(page * items + i).size());
  return n;
}

struct Row {
  std::string what;
  double bytes = 0;  // read or sent
  long rss_kib = 0;
  int status = 0;
};

// Prints a part's rows and whether they meet the goal.
bool report(const char* title, const std::vector<Row>& rows, double limit) {
  std::printf("%s\n  %-28s %12s %10s %14s\n", title, "run", "MiB in", "peak MiB", "more / byte");
  bool ok = true;
  std::vector<double> per_byte;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ok = ok && r.status == 0;
    std::string share = "-";
    if (i > 0) {
      per_byte.push_back((r.rss_kib - rows[0].rss_kib) * 1024.0 / (r.bytes - rows[0].bytes));
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", per_byte.back());
      share = buf;
      ok = ok && per_byte.back() <= limit;
    }
    std::printf("  %-28s %12.1f %10.1f %14s%s\n", r.what.c_str(), r.bytes / 1048576.0, r.rss_kib / 1024.0,
                share.c_str(), r.status ? "  (failed)" : "");
  }
  if (per_byte.size() >= 2) ok = ok && per_byte.back() <= 1.5 * per_byte.front() + 0.25;
  std::printf("  -> %s (at most %.1f a byte)\n", ok ? "ok" : "GOAL MISSED", limit);
  return ok;
}

}  // namespace

int main() {
  // The platform runs in a process of its own: a child spawned by a process
  // that holds much memory counts it in its own peak until it execs.
  int ports[2];
  if (::pipe(ports) != 0) return 1;
  const pid_t platform = ::fork();
  if (platform == 0) {
    bench::HttpServer server([](const std::string& method, const std::string& target) {
      if (method == "POST") return bench::Answer{200, R"({"id":"1","body":"x"})"};
      // /items/<pages>?page=…: that many pages, then an empty one.
      if (target.starts_with("/items/")) {
        const int pages = std::atoi(target.c_str() + 7);
        const int page = page_in(target);
        return bench::Answer{200, page <= pages ? page_of(page, 1000) : "[]"};
      }
      // /one/<items>: one answer of that many.
      if (target.starts_with("/one/")) return bench::Answer{200, page_of(1, std::atoi(target.c_str() + 5))};
      // /wide/<pages>?page=…: that many pages of 1,000 arrays of 1,000 numbers.
      if (target.starts_with("/wide/")) {
        const int pages = std::atoi(target.c_str() + 6);
        const int page = page_in(target);
        return bench::Answer{200, page <= pages ? wide_page(page) : "[]"};
      }
      return bench::Answer{200, "{}"};
    });
    const int port = server.port();
    if (::write(ports[1], &port, sizeof port) != sizeof port) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  int port = 0;
  if (::read(ports[0], &port, sizeof port) != sizeof port) return 1;
  bool ok = true;
  char home_tmpl[] = "/tmp/quarn-bench-home-XXXXXX";
  const std::string home = ::mkdtemp(home_tmpl);
  const auto env = bench::bench_env(home);
  const std::string repo = bench::make_repo(port, env);

  {
    std::vector<Row> rows;
    for (int pages : {1, 8, 32, 128}) {
      double bytes = 0;
      for (int p = 1; p <= pages; ++p) bytes += size_of_page(p, 1000);
      auto r =
          bench::run_in(repo, {QUARN_BIN, "api", "/items/" + std::to_string(pages), "--paginate", "--jq", ".id"}, env);
      rows.push_back({std::to_string(pages * 1000) + " items", bytes, r.max_rss_kib, r.status});
    }
    ok = report("api /items --paginate --jq .id", rows, 3) && ok;
  }
  // The whole answer printed pretty is some 2.3 times its compact text,
  // written as it is made; raw, the answer is printed as it came.
  for (auto [jq, limit] : {std::pair{".nothing", 4.0}, std::pair{".", 4.0}, std::pair{"", 1.4}}) {
    std::vector<Row> rows;
    for (int items : {1000, 100000, 400000}) {
      const double bytes = size_of_page(1, items);
      std::vector<std::string> args = {QUARN_BIN, "api", "/one/" + std::to_string(items)};
      if (*jq) args.insert(args.end(), {"--jq", jq});
      auto r = bench::run_in(repo, args, env);
      rows.push_back({std::to_string(items) + " items", bytes, r.max_rss_kib, r.status});
    }
    ok = report(*jq ? (std::string("api /one --jq ") + jq).c_str() : "api /one", rows, limit) && ok;
  }
  {
    std::vector<Row> rows;
    const std::string file = home + "/body.md";
    for (int mib : {1, 4, 16, 64}) {
      {
        std::ofstream out(file, std::ios::trunc);
        const std::string line(1023, 'x');
        for (int i = 0; i < mib * 1024; ++i) out << line << '\n';
      }
      auto r = bench::run_in(repo, {QUARN_BIN, "issue", "comment", "7", "--body-file", file}, env);
      rows.push_back({std::to_string(mib) + " MiB body", mib * 1048576.0, r.max_rss_kib, r.status});
    }
    ok = report("issue comment 7 --body-file F", rows, 2.5) && ok;
  }
  for (bool filtered : {false, true}) {
    std::vector<Row> rows;
    for (int pages : {1, 30, 120}) {
      double bytes = 0;
      for (int p = 1; p <= pages; ++p) bytes += size_of_wide_page(p);
      std::vector<std::string> args = {QUARN_BIN, "api", "/wide/" + std::to_string(pages), "--paginate"};
      if (filtered) args.insert(args.end(), {"--jq", "."});
      auto r = bench::run_in(repo, args, env);
      rows.push_back({std::to_string(pages * 1000) + " items", bytes, r.max_rss_kib, r.status});
    }
    const char* title = filtered ? "api /wide --paginate --jq . (near the walk's bound)"
                                 : "api /wide --paginate (near the walk's bound)";
    ok = report(title, rows, 1.5) && ok;
    const bool under = rows.back().rss_kib < 1024 * 1024;
    std::printf("  -> peak %.1f MiB at %.1f MiB read: %s (under 1 GiB)\n", rows.back().rss_kib / 1024.0,
                rows.back().bytes / 1048576.0, under ? "ok" : "GOAL MISSED");
    ok = ok && under;
  }
  ::kill(platform, SIGKILL);
  ::waitpid(platform, nullptr, 0);
  std::filesystem::remove_all(repo);
  std::filesystem::remove_all(home);
  return ok ? 0 : 1;
}
