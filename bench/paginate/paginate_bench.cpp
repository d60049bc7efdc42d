// The page walk's cost per page, which must not grow with the pages walked:
// each page is told from every earlier one by a digest kept in a hash set.
//  1. `quarnctl api --paginate` against a loopback server with 50 to 800
//     distinct pages of 100 objects, and against one that answers two full
//     pages in turn (it must stop after three requests).
//  2. `quarnctl --json user starred-repos` against 25 to 400 distinct pages
//     of 100 repositories of some 700 bytes each: time and peak memory per
//     page; then against a platform whose pages never repeat, which the
//     shipped bound must stop with the clear error well under 1 GiB.
//  3. In-process: walk_pages over 1k to 16k distinct pages of 100 items, by
//     the items' digest and by a body digest (the api command's road).
// Goal: the time per page at the largest count is at most 2 x the time per
// page at the smallest, in every part, and so is the peak memory per page in
// part 2; the alternating server is left after three requests; the endless
// walks end with status 1 and a peak below 1 GiB; every other run exits 0.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "../support/http_server.h"
#include "../support/run_program.h"
#include "api/client/pagination.h"
#include "json/value.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per page of one walk over `pages` distinct pages.
template <class Fetch>
double walk_ns_per_page(std::int64_t pages, Fetch fetch) {
  std::size_t kept = 0;
  const auto t0 = Clock::now();
  auto all = quarn::api::walk_pages({}, [&](std::int64_t page, std::int64_t size) {
    return page > pages ? decltype(fetch(page, size)){} : fetch(page, size);
  });
  const auto t1 = Clock::now();
  kept = all.size();
  if (kept != static_cast<std::size_t>(pages) * 100) {
    std::fprintf(stderr, "walk kept %zu items, expected %lld\n", kept, static_cast<long long>(pages) * 100);
    std::exit(1);
  }
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(pages);
}

std::string object_page(int page) {
  std::string s = "[";
  for (int i = 0; i < 100; ++i) {
    if (i) s += ',';
    s += R"({"id":)" + std::to_string(page * 100 + i) + R"(,"name":"item )" + std::to_string(i) +
         R"(","state":"open","labels":["a","b"]})";
  }
  return s + "]";
}

// Page `page` of 100 repositories as the star list answers them, some 700
// bytes each, every one differing from those of any other page.
std::string repo_page(long page) {
  std::string s = "[";
  for (int i = 0; i < 100; ++i) {
    const long n = page * 100 + i;
    if (i) s += ',';
    s += R"({"id":")" + std::to_string(n) + R"(","path":"group-)" + std::to_string(n % 97) + "/repo-" +
         std::to_string(n) + R"(","name":"repo-)" + std::to_string(n) +
         R"(","description":"A repository of the benchmark, with a description of a realistic length for a list",)"
         R"("star_count":)" +
         std::to_string(n % 5000) +
         R"(,"fork_count":12,"open_issue_count":3,"open_pull_request_count":1,)"
         R"("visibility_level":"Public","languages":{"language":"C++","color":"#f34b7d"},)"
         R"("created_at":"2024-01-02T03:04:05Z","updated_at":"2025-06-07T08:09:10Z",)"
         R"("last_updated_at":{"time":"2025-06-07T08:09:10Z","valid":true},)"
         R"("web_url":"https://example.invalid/group/repo-)" +
         std::to_string(n) +
         R"(","topics":"bench,list,walk","license":"MIT","status":0,"flags":"","mark":"",)"
         R"("second_languages":{"language":"Shell","color":"#89e051"},"stared":true,"watched":false})";
  }
  return s + "]";
}

int page_in(const std::string& target) {
  const auto at = target.find("page=");
  return at == std::string::npos ? 1 : std::atoi(target.c_str() + at + 5);
}

bool flat(const std::vector<double>& per_page) { return per_page.back() <= 2.0 * per_page.front(); }

}  // namespace

int main() {
  bench::Goals goals;

  std::vector<std::string> bodies;
  for (int p = 0; p < 800; ++p) bodies.push_back(object_page(p));
  int serve_pages = 0;
  bool alternate = false;
  bench::HttpServer server([&](const std::string&, const std::string& target) {
    const int page = page_in(target);
    if (alternate) return bench::Answer{200, bodies[page % 2]};
    return bench::Answer{200, page >= 1 && page <= serve_pages ? bodies[page - 1] : "[]"};
  });
  char home_tmpl[] = "/tmp/quarn-bench-home-XXXXXX";
  const std::string home = ::mkdtemp(home_tmpl);
  const auto env = bench::bench_env(home);
  const std::string repo = bench::make_repo(server.port(), env);

  std::printf("quarnctl api /items --paginate (median of 5)\n");
  std::printf("  %8s %10s %12s %10s\n", "pages", "total ms", "ms per page", "peak MiB");
  std::vector<double> per_page;
  int status = 0;
  for (int pages : {50, 200, 800}) {
    serve_pages = pages;
    std::vector<double> ms;
    long rss = 0;
    for (int i = 0; i < 6; ++i) {
      auto r = bench::run_in(repo, {QUARN_BIN, "api", "/items", "--paginate"}, env);
      status |= r.status;
      rss = std::max(rss, r.max_rss_kib);
      if (i > 0) ms.push_back(r.ms);  // the first is a warm-up
    }
    const double total = bench::median(ms);
    per_page.push_back(total / (pages + 1));
    std::printf("  %8d %10.1f %12.3f %10.1f\n", pages, total, per_page.back(), rss / 1024.0);
  }
  std::printf("  largest / smallest per page: %.2f -> %s\n", per_page.back() / per_page.front(),
              flat(per_page) ? "linear" : "GROWS");
  goals.check(flat(per_page),
              fmt::format("api --paginate: time per page at 800 pages at most 2 x the one at 50 ({:.2f}x)",
                          per_page.back() / per_page.front()));
  goals.check(status == 0, fmt::format("api --paginate: every run exits 0 (statuses or'd: {})", status));

  alternate = true;
  server.reset_counters();
  auto r = bench::run_in(repo, {QUARN_BIN, "api", "/items", "--paginate"}, env);
  const long asked = server.answers();
  std::printf("two full pages in turn: %ld requests, %.1f ms, exit %d -> %s\n", asked, r.ms, r.status,
              asked == 3 && r.status == 0 ? "stops" : "DOES NOT STOP");
  goals.check(
      asked == 3 && r.status == 0,
      fmt::format("two full pages in turn: left after three requests, exit 0 ({} requests, exit {})", asked, r.status));

  std::filesystem::remove_all(repo);
  std::filesystem::remove_all(home);

  // The walk of a list command, and its bound.
  {
    long served = 0;
    long repo_pages = 0;  // pages served before an empty one; 0: without end
    bench::HttpServer lists([&](const std::string&, const std::string& target) {
      const int page = page_in(target);
      ++served;
      if (repo_pages > 0 && page > repo_pages) return bench::Answer{200, "[]"};
      // Without end, each answer differs: the server ignores the page asked for.
      return bench::Answer{200, repo_page(repo_pages > 0 ? page : served)};
    });
    char tmpl[] = "/tmp/quarn-bench-home-XXXXXX";
    const std::string home3 = ::mkdtemp(tmpl);
    const auto env3 = bench::bench_env(home3);
    const std::string repo3 = bench::make_repo(lists.port(), env3);
    std::printf("quarnctl --json user starred-repos, 100 repositories a page (median of 3)\n");
    std::printf("  %8s %10s %12s %10s %16s\n", "pages", "total ms", "ms per page", "peak MiB", "KiB per page more");
    std::vector<double> ms_per_page, kib_per_page;
    long prev_rss = 0;
    int prev_pages = 0;
    int st = 0;
    // (800 pages of these would pass the walk's bound.)
    for (int pages : {25, 100, 400}) {
      repo_pages = pages;
      std::vector<double> ms;
      long rss = 0;
      for (int i = 0; i < 4; ++i) {
        auto r = bench::run_in(repo3, {QUARN_BIN, "--json", "user", "starred-repos"}, env3);
        st |= r.status;
        rss = std::max(rss, r.max_rss_kib);
        if (i > 0) ms.push_back(r.ms);
      }
      const double total = bench::median(ms);
      ms_per_page.push_back(total / (pages + 1));
      // The peak's growth per page over the smaller run: the fixed start-up
      // share drops out.
      if (prev_pages > 0) kib_per_page.push_back(static_cast<double>(rss - prev_rss) / (pages - prev_pages));
      std::printf("  %8d %10.1f %12.3f %10.1f %16s\n", pages, total, ms_per_page.back(), rss / 1024.0,
                  prev_pages > 0 ? std::to_string(static_cast<long>(kib_per_page.back())).c_str() : "-");
      prev_rss = rss;
      prev_pages = pages;
    }
    const bool lin = flat(ms_per_page) && flat(kib_per_page);
    std::printf("  largest / smallest per page: time %.2f, memory %.2f -> %s\n",
                ms_per_page.back() / ms_per_page.front(), kib_per_page.back() / kib_per_page.front(),
                lin ? "linear" : "GROWS");
    goals.check(flat(ms_per_page),
                fmt::format("starred-repos: time per page at 400 pages at most 2 x the one at 25 ({:.2f}x)",
                            ms_per_page.back() / ms_per_page.front()));
    goals.check(flat(kib_per_page),
                fmt::format("starred-repos: memory per page at 100 -> 400 at most 2 x the one at 25 -> 100 ({:.2f}x)",
                            kib_per_page.back() / kib_per_page.front()));
    goals.check(st == 0, fmt::format("starred-repos: every run exits 0 (statuses or'd: {})", st));

    repo_pages = 0;
    for (const bool json : {false, true}) {
      served = 0;
      std::vector<std::string> argv{QUARN_BIN, "user", "starred-repos"};
      if (json) argv.insert(argv.begin() + 1, "--json");
      auto r = bench::run_in(repo3, argv, env3);
      const bool under = r.max_rss_kib < 1024L * 1024;
      std::printf("pages that never repeat%s: %ld pages, %.0f ms, peak %.1f MiB, exit %d -> %s\n",
                  json ? " (--json)" : "", served, r.ms, r.max_rss_kib / 1024.0, r.status,
                  r.status == 1 && under ? "bounded" : "NOT BOUNDED");
      goals.check(r.status == 1 && under,
                  fmt::format("pages that never repeat{}: exit 1 with a peak below 1 GiB (exit {}, peak {:.1f} MiB)",
                              json ? " (--json)" : "", r.status, r.max_rss_kib / 1024.0));
    }
    std::filesystem::remove_all(repo3);
    std::filesystem::remove_all(home3);
  }

  // After the runs of the program: a child started by this process counts
  // the memory this process holds as its own peak.
  std::printf("walk_pages, distinct pages of 100 items (ns per page)\n");
  std::printf("  %8s %14s %14s\n", "pages", "items digest", "body digest");
  std::vector<double> by_items, by_body;
  // (64k pages of JSON values would pass the walk's bound.)
  for (std::int64_t pages : {1000, 4000, 16000}) {
    by_items.push_back(walk_ns_per_page(pages, [](std::int64_t page, std::int64_t size) {
      std::vector<std::int64_t> v(static_cast<std::size_t>(size));
      for (std::int64_t i = 0; i < size; ++i) v[static_cast<std::size_t>(i)] = page * size + i;
      return v;
    }));
    by_body.push_back(walk_ns_per_page(pages, [](std::int64_t page, std::int64_t size) {
      quarn::json::Array v;
      v.reserve(static_cast<std::size_t>(size));
      for (std::int64_t i = 0; i < size; ++i) v.emplace_back(page * size + i);
      const std::string body = std::to_string(page);  // stands in for the body read
      return quarn::api::DigestedPage<quarn::json::Array>{std::move(v), quarn::api::body_digest(body)};
    }));
    std::printf("  %8lld %14.0f %14.0f\n", static_cast<long long>(pages), by_items.back(), by_body.back());
  }
  std::printf("  largest / smallest: %.2f, %.2f -> %s\n", by_items.back() / by_items.front(),
              by_body.back() / by_body.front(), flat(by_items) && flat(by_body) ? "linear" : "GROWS");
  goals.check(flat(by_items),
              fmt::format("walk_pages by the items' digest: ns per page at 16k at most 2 x at 1k ({:.2f}x)",
                          by_items.back() / by_items.front()));
  goals.check(flat(by_body), fmt::format("walk_pages by a body digest: ns per page at 16k at most 2 x at 1k ({:.2f}x)",
                                         by_body.back() / by_body.front()));
  return goals.finish();
}
