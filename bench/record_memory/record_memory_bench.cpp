// Memory of decoding lists of records with nested lists: `release list` and
// `issue list` answers of growing size, decoded into their records. Reports
// the heap at its peak during the decode, per byte of the answer, and the
// time; both should stay flat (per byte) as the answer grows: at the largest
// answer (16x the smallest) each at most 2x its figure at the smallest, the
// walk's measure of flat. The time is of one decode, as the peak is.
// Then the decoded records printed as JSON (what `--json` prints, to an
// output that keeps nothing): the heap taken beyond the records at its peak,
// which must not grow with the records (at most 1 MiB at every size: the
// records are written straight to text a piece at a time, never built into
// a tree of values or a whole text first).
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "api/records/issues.h"
#include "api/records/releases.h"
#include "core/context.h"
#include "core/output.h"
#include "json/record.h"
#include "util/io.h"

namespace {

std::atomic<long long> g_in_use{0};
std::atomic<long long> g_peak{0};

void note(long long delta) {
  const long long now = g_in_use.fetch_add(delta, std::memory_order_relaxed) + delta;
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  note(-static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::string releases(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    if (i) out += ',';
    out += R"({"id":")" + n + R"(","tag_name":"v)" + n + R"(","name":"Release )" + n +
           R"(","body":"notes","draft":false,"prerelease":false,"created_at":"2024-01-01T00:00:00Z",)"
           R"("author":{"username":"alice","nickname":"Alice"},"assets":[)";
    for (int a = 0; a < 3; ++a) {
      if (a) out += ',';
      out += R"({"id":")" + n + "-" + std::to_string(a) + R"(","name":"pkg-)" + std::to_string(a) +
             R"(.tar.gz","size":1024,"content_type":"application/gzip"})";
    }
    out += "]}";
  }
  return out + "]";
}

std::string issues(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    if (i) out += ',';
    out += R"({"number":")" + n + R"(","title":"Issue )" + n +
           R"(","state":"open",)"
           R"("labels":[{"id":"1","name":"bug","color":"ff0000"},{"id":"2","name":"ui","color":"00ff00"}],)"
           R"("author":{"username":"alice","nickname":"Alice"},"assignees":[{"username":"bob","nickname":"Bob"}],)"
           R"("created_at":"2024-01-01T00:00:00Z","comment_count":3})";
  }
  return out + "]";
}

struct PerByte {
  double heap = 0, ns = 0;
};

// The peak heap and the time of one decode, per byte of the answer; none when
// the decode ran out of memory.
template <class T>
std::optional<PerByte> measure(const char* what, const std::string& body) {
  const long long before = g_in_use.load();
  g_peak.store(before);
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t n = 0;
  try {
    n = quarn::json::decode<std::vector<T>>(body).size();
  } catch (const std::bad_alloc&) {
    std::printf("%-8s %9zu bytes: std::bad_alloc\n", what, body.size());
    return std::nullopt;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double peak = static_cast<double>(g_peak.load() - before);
  const PerByte per{peak / static_cast<double>(body.size()), ms * 1e6 / static_cast<double>(body.size())};
  std::printf("%-8s %6zu records %9zu bytes  peak heap %10.0f bytes = %5.2f x body  %8.2f ms  %6.2f ns/byte\n", what, n,
              body.size(), peak, per.heap, ms, per.ns);
  return per;
}

template <class T>
void measure_sizes(bench::Goals& goals, const char* what, std::string (*make)(int), std::initializer_list<int> counts) {
  std::vector<PerByte> per;
  for (int count : counts) {
    auto p = measure<T>(what, make(count));
    if (!goals.check(p.has_value(), fmt::format("{} of {} records: decoded (std::bad_alloc)", what, count))) return;
    per.push_back(*p);
  }
  goals.check(per.back().heap <= 2.0 * per.front().heap,
              fmt::format("{}: peak heap per byte flat ({:.2f} x body at the largest > 2 x {:.2f} at the smallest)",
                          what, per.back().heap, per.front().heap));
  goals.check(per.back().ns <= 2.0 * per.front().ns,
              fmt::format("{}: time per byte flat ({:.2f} ns/byte at the largest > 2 x {:.2f} at the smallest)", what,
                          per.back().ns, per.front().ns));
}

// An output that keeps nothing of what it is given.
class NullOutput final : public quarn::util::Output {
 public:
  bool is_terminal() const override { return false; }
  std::size_t bytes = 0;

 protected:
  void write_through(std::string_view b) override { bytes += b.size(); }
};

// The heap print_json takes beyond the records at its peak, for `count` of them.
template <class T>
void measure_print(bench::Goals& goals, const char* what, std::string (*make)(int), std::initializer_list<int> counts) {
  for (int count : counts) {
    const auto records = quarn::json::decode<std::vector<T>>(make(count));
    NullOutput out, err;
    quarn::util::StringInput in;
    quarn::core::Context ctx({.json = true}, {&out, &err, &in});
    const long long before = g_in_use.load();
    g_peak.store(before);
    quarn::core::print_json(ctx, records);
    const double extra = static_cast<double>(g_peak.load() - before);
    std::printf("%-8s %6d records printed: %9zu bytes, peak heap beyond the records %10.0f bytes\n", what, count,
                out.bytes, extra);
    goals.check(extra <= 1048576.0,
                fmt::format("{} of {} records printed within 1 MiB beyond them ({:.0f} bytes)", what, count, extra));
  }
}

}  // namespace

int main() {
  bench::Goals goals;
  measure_sizes<quarn::api::Release>(goals, "releases", releases, {2000, 8000, 32000});
  measure_sizes<quarn::api::Issue>(goals, "issues", issues, {4000, 16000, 64000});
  measure_print<quarn::api::Release>(goals, "releases", releases, {2000, 32000});
  measure_print<quarn::api::Issue>(goals, "issues", issues, {4000, 64000});
  return goals.finish();
}
