// The page walk's cost per page, which must not grow with the pages walked:
// each page is told from every earlier one by a digest kept in a hash set.
//  1. `quarnctl api --paginate` against a loopback server with 50 to 800
//     distinct pages of 100 objects, and against one that answers two full
//     pages in turn (it must stop after three requests).
//  2. In-process: walk_pages over 1k to 64k distinct pages of 100 items, by
//     the items' digest and by a body digest (the api command's road).
// Goal: the time per page at the largest count is at most 2 x the time per
// page at the smallest, in both parts; the alternating server is left after
// three requests.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

int page_in(const std::string& target) {
  const auto at = target.find("page=");
  return at == std::string::npos ? 1 : std::atoi(target.c_str() + at + 5);
}

bool flat(const std::vector<double>& per_page) { return per_page.back() <= 2.0 * per_page.front(); }

}  // namespace

int main() {
  bool ok = true;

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
  ok = ok && flat(per_page) && status == 0;

  alternate = true;
  server.reset_counters();
  auto r = bench::run_in(repo, {QUARN_BIN, "api", "/items", "--paginate"}, env);
  const long asked = server.answers();
  std::printf("two full pages in turn: %ld requests, %.1f ms, exit %d -> %s\n", asked, r.ms, r.status,
              asked == 3 && r.status == 0 ? "stops" : "DOES NOT STOP");
  ok = ok && asked == 3 && r.status == 0;

  std::filesystem::remove_all(repo);
  std::filesystem::remove_all(home);

  // After the runs of the program: a child started by this process counts
  // the memory this process holds as its own peak.
  std::printf("walk_pages, distinct pages of 100 items (ns per page)\n");
  std::printf("  %8s %14s %14s\n", "pages", "items digest", "body digest");
  std::vector<double> by_items, by_body;
  for (std::int64_t pages : {1000, 4000, 16000, 64000}) {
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
  ok = ok && flat(by_items) && flat(by_body);

  return ok ? 0 : 1;
}
