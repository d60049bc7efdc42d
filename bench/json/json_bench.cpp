// Speed of the JSON module against nlohmann-json on the same bytes: decoding a
// large array of repository records (into records and into free values) and
// writing it back as sorted pretty text. Sizes 1 MB and 10 MB; 100 MB with
// --big (or QUARN_BENCH_BIG=1) to show that the cost grows linearly.
// Goals, on CPU time per iteration: every decode (records, value) at least 5x
// and every pretty write (value, records direct, records via value) at least
// 2x nlohmann's at each size; linear growth, of every decode and write, read
// as the time per byte at 10x the size at most 2x the one at the smaller (a
// growth of at most 20x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../support/goals.h"

#include "api/records/repos.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace {

using namespace quarn;

// A JSON array of repository records of about `target` bytes, with the mix of
// members, nesting, escapes and non-ASCII text that real answers carry. Keys
// come in ascending order, as the platform sends them (one key no record
// declares is among them).
std::string make_repos(std::size_t target) {
  std::string out = "[";
  out.reserve(target + 4096);
  for (std::size_t i = 0; out.size() < target; ++i) {
    if (i) out += ',';
    std::string n = std::to_string(i);
    out +=
        R"({"access":"Developer","created_at":"2023-04-0)" + std::to_string(i % 9 + 1) +
        R"(T10:20:30Z","description":"Repository number )" + n +
        R"( \u2014 a \"tool\" for builds, 中文描述","display_module":{"activity":true,"contributors":false,"release":true},)"
        R"("extra_unknown":{"flag":true,"nested":[1,2,3]},"flags":"","fork_count":)" +
        std::to_string(i % 97) +
        R"(,"forked_from_repo":{"created_at":"2022-01-01T00:00:00Z","freeze":false,"path":"origin/repo)" + n +
        R"(","resource_id":)" + std::to_string(100000 + i) +
        R"(,"resource_type":1,"root_freeze":false,"root_id":7,"updated_at":"2022-02-02T00:00:00Z"},)"
        R"("freeze":false,"id":")" +
        std::to_string(9000000 + i) +
        R"(","language":"C++","languages":{"color":"#f34b7d","language":"C++"},"last_update_nickname":"dev)" + n +
        R"(","last_update_username":"dev)" + n + R"(","last_updated_at":)" +
        (i % 3 ? std::string(R"("2024-06-01T08:00:00Z")")
               : std::string(R"({"time":"0001-01-01T00:00:00Z","valid":false})")) +
        R"(,"license":"MIT","mark_count":)" + std::to_string(i % 13) + R"(,"name":"repo)" + n +
        R"(","npc_builded_count":0,"npc_created_pull_count":1,"npc_merged_pull_count":2,)"
        R"("open_issue_count":)" +
        std::to_string(i % 50) + R"(,"open_pull_request_count":3,"path":"group/sub/repo)" + n +
        R"(","pinned":false,"pinned_time":"","second_languages":null,"site":"https://example.test/)" + n +
        R"(","skill_scan_status":"done","star_count":)" + std::to_string(i * 7 % 1000) +
        R"(,"star_time":"","stared":true,"status":0,"tags":["cli",1,{"k":"v"},null],"topics":"build,ci",)"
        R"("updated_at":"2024-06-01T08:00:00Z","visibility_level":"Public","web_url":"https://example.test/group/sub/repo)" +
        n + R"("})";
  }
  out += "]";
  return out;
}

const std::string& corpus(std::size_t mb) {
  static std::map<std::size_t, std::string> cache;
  auto it = cache.find(mb);
  if (it == cache.end()) it = cache.emplace(mb, make_repos(mb << 20)).first;
  return it->second;
}

void BM_DecodeRecords(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) {
    auto repos = json::decode<std::vector<api::Repos4User>>(text);
    count = repos.size();
    benchmark::DoNotOptimize(repos.data());
  }
  // The records must be what the free value sees, or the timing means nothing.
  if (count != json::parse(text).as_array().size()) state.SkipWithError("record count differs from the value's");
  state.counters["records"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DecodeValue(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    json::Value v = json::parse(text);
    benchmark::DoNotOptimize(&v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_WritePrettyFromRecords(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  auto repos = json::decode<std::vector<api::Repos4User>>(text);
  for (auto _ : state) {
    std::string out = json::write_pretty(json::to_value(repos));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_WritePrettyDirect(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  auto repos = json::decode<std::vector<api::Repos4User>>(text);
  for (auto _ : state) {
    std::string out = json::encode_pretty(repos);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_WritePrettyFromValue(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  json::Value v = json::parse(text);
  for (auto _ : state) {
    std::string out = json::write_pretty(v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(&j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_NlohmannDump(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  auto j = nlohmann::json::parse(text);
  for (auto _ : state) {
    std::string out = j.dump(2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Keeps the mean CPU time per iteration of every run so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      // A run that failed (records the value does not see) has no time: its goals are missed.
      if (r.iterations > 0 && !r.error_occurred) {
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find("/min_time"));
        // CPU time: less disturbed than wall time on a shared, busy machine.
        seconds[name] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

void register_all(bool big) {
  std::vector<int64_t> sizes = {1, 10};
  if (big) sizes.push_back(100);
  for (auto [name, fn] : std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"DecodeRecords", BM_DecodeRecords},
           {"DecodeValue", BM_DecodeValue},
           {"NlohmannParse", BM_NlohmannParse},
           {"WritePrettyFromRecords", BM_WritePrettyFromRecords},
           {"WritePrettyDirect", BM_WritePrettyDirect},
           {"WritePrettyFromValue", BM_WritePrettyFromValue},
           {"NlohmannDump", BM_NlohmannDump}}) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (auto s : sizes) b->Arg(s);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool big = std::getenv("QUARN_BENCH_BIG") != nullptr;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--big") == 0) big = true;
    else args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  register_all(big);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto t = [&](const std::string& name) {
    auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  std::printf("\nSpeed against nlohmann-json (higher is better; goals: decode >= 5x, write >= 2x)\n");
  bench::Goals goals;
  std::vector<int> sizes = {1, 10};
  if (big) sizes.push_back(100);
  for (int s : sizes) {
    std::string a = "/" + std::to_string(s);
    double np = t("NlohmannParse" + a), nd = t("NlohmannDump" + a);
    double dr = t("DecodeRecords" + a), dv = t("DecodeValue" + a);
    double wr = t("WritePrettyFromRecords" + a), wv = t("WritePrettyFromValue" + a);
    double wd = t("WritePrettyDirect" + a);
    if (!goals.check(np > 0 && nd > 0 && dr > 0 && dv > 0 && wr > 0 && wv > 0 && wd > 0,
                     fmt::format("{} MB: every run measured (one failed or was skipped)", s)))
      continue;
    std::printf(
        "%4d MB  decode: records %.1fx, value %.1fx   write pretty: value %.1fx, records direct %.1fx, "
        "records via value %.1fx\n",
        s, np / dr, np / dv, nd / wv, nd / wd, nd / wr);
    for (auto [what, ratio, goal] :
         {std::tuple{"decode records", np / dr, 5.0}, std::tuple{"decode value", np / dv, 5.0},
          std::tuple{"write pretty value", nd / wv, 2.0}, std::tuple{"write pretty records direct", nd / wd, 2.0},
          std::tuple{"write pretty records via value", nd / wr, 2.0}})
      goals.check(ratio >= goal, fmt::format("{} MB {}: >= {:.0f}x nlohmann ({:.1f}x)", s, what, goal, ratio));
  }
  auto growth = [&](int from, int to) {
    const std::string f = "/" + std::to_string(from), g = "/" + std::to_string(to);
    const double decode = t("DecodeRecords" + g) / t("DecodeRecords" + f);
    const double write = t("WritePrettyFromValue" + g) / t("WritePrettyFromValue" + f);
    std::printf("growth %d MB -> %d MB: decode records %.1fx, write %.1fx (linear is about 10x)\n", from, to, decode,
                write);
    // Each run of the module's own, the two printed above among them.
    for (const char* run :
         {"DecodeRecords", "DecodeValue", "WritePrettyFromRecords", "WritePrettyDirect", "WritePrettyFromValue"}) {
      const double x = t(run + g) / t(run + f);
      goals.check(x <= 20, fmt::format("{} MB -> {} MB {}: linear growth ({:.1f}x, goal <= 20x)", from, to, run, x));
    }
  };
  if (t("DecodeRecords/1") > 0 && t("DecodeRecords/10") > 0) growth(1, 10);
  if (big && t("DecodeRecords/100") > 0) growth(10, 100);
  benchmark::Shutdown();
  return goals.finish();
}
