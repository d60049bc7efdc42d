// Output speed goals.
//   1. mini-jq end to end (read file + filter + print) over a ~50 MB JSON
//      document against /usr/bin/jq on the same file in the same run, straight
//      from the text as the commands print it; goal: at least 10x faster.
//   2. table fitting: time per row at 10k and 100k rows; goal: linear (the
//      per-row cost at 100k within 1.5x of the one at 10k).
// Usage: bench_output [megabytes]   (default 50)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../support/goals.h"
#include "core/jq.h"
#include "core/output.h"
#include "json/reader.h"
#include "json/writer.h"
#include "tui/table.h"
#include "util/bounded_read.h"

// Passed to jq, so it runs with the same environment as this program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Returns the fastest of the runs, not the mean, so one run slowed by other work on the machine
// does not count. The callback must do the same work every time.
double seconds_of(const std::function<void()>& f, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Appends whole records until the text reaches the target in bytes, so the result is larger by at
// most about one record. The content depends only on the index, which makes every run measure the
// same document.
std::string make_document(std::size_t megabytes) {
  std::string doc = "[";
  const std::size_t target = megabytes * 1024 * 1024;
  for (std::size_t i = 0; doc.size() < target; ++i) {
    if (i) doc += ',';
    // Doubled braces are literal ones for fmt. Record 100 gets group 3 (100 % 97), 700 stars, 9
    // forks, private false, day 17 and score 0.5. The Chinese text and the escaped quotes make the
    // readers handle multibyte characters and escapes.
    doc += fmt::format(
        R"({{"id":{},"name":"repo-{}","path":"group-{}/repo-{}","description":"示例仓库 {} with some text \"quoted\" and more","stars":{},"forks":{},"private":{},"created_at":"2024-01-{:02}T03:04:05Z","owner":{{"id":{},"username":"user{}","nickname":"用户{}"}},"topics":["cli","rust","go","tooling"],"score":{}.5}})",
        i, i, i % 97, i, i, i * 7 % 1000, i % 13, i % 2 ? "true" : "false", i % 28 + 1, i % 5000, i % 5000, i % 5000,
        i % 100);
  }
  doc += "]";
  return doc;
}

// Opened by main before the benchmarks run, since emit and the streaming sink write to it.
std::FILE* g_null = nullptr;
// Collects the checks of both benchmarks; main turns them into the exit status.
bench::Goals g_goals;

void emit(const std::string& s) { std::fwrite(s.data(), 1, s.size(), g_null); }

// Best of two runs of the real jq, each timed from spawn to exit. That takes in process start,
// reading the file and printing, the counterpart of the in-process runs, which also read the file
// each time.
double run_jq(const std::string& file, const std::string& filter) {
  return seconds_of(
      [&] {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"/usr/bin/jq", "-S", filter, file};
        // These pointers refer to the strings in args, which must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
          std::fprintf(stderr, "cannot start /usr/bin/jq\n");
          std::exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        // A jq that fails early would look very fast, so the benchmark stops rather than use that
        // time.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          std::fprintf(stderr, "jq failed\n");
          std::exit(1);
        }
      },
      2);
}

void bench_jq(std::size_t megabytes) {
  std::string doc = make_document(megabytes);
  // The process id keeps two benchmarks running at once from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / fmt::format("quarn-bench-output-{}", getpid());
  std::filesystem::create_directories(dir);
  auto file = (dir / "doc.json").string();
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(doc.data(), 1, doc.size(), f);
    std::fclose(f);
  }
  // clear alone keeps the capacity; shrink_to_fit asks for the memory back before anything is
  // timed.
  doc.clear();
  doc.shrink_to_fit();
  std::printf("mini-jq over %.1f MB (%s)\n", std::filesystem::file_size(file) / 1048576.0, file.c_str());

  // jq would read the comma in the second filter as two separate streams, so its counterpart
  // builds the nested objects explicitly.
  struct Case {
    const char* ours;
    const char* theirs;  // the same output in jq's language
  } cases[] = {
      {".[].name", "[.[].name]"},
      {".[].name,.[].owner.username", "[.[] | {name, owner: {username: .owner.username}}]"},
  };
  bool all_ok = true;
  for (const auto& c : cases) {
    std::optional<std::string> jq = std::string(c.ours);
    // Reading, parsing, filtering, writing and freeing the parsed value all fall within each timed
    // run.
    double tree = seconds_of(
        [&] {
          auto text = quarn::util::read_file(file, std::size_t{1} << 30);
          quarn::json::Value v = quarn::json::parse(*text);
          emit(quarn::core::render_json(v, jq));
        },
        3);
    double stream = seconds_of(
        [&] {
          auto text = quarn::util::read_file(file, std::size_t{1} << 30);
          // The command's road: written in pieces as it is read.
          quarn::json::TextSink sink(
              [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), g_null); });
          quarn::core::write_jq_text(*text, c.ours, true, true, sink);
        },
        3);
    // Where the parsed-value road spends its time.
    auto text = quarn::util::read_file(file, std::size_t{1} << 30);
    // Each step feeds the next, so the values live outside the callbacks and each step runs once.
    // The file was read beforehand and the trees are freed later, so the three times need not add
    // up to the whole run above.
    quarn::json::Value parsed;
    double t_parse = seconds_of([&] { parsed = quarn::json::parse(*text); }, 1);
    quarn::json::Value filtered;
    double t_filter = seconds_of([&] { filtered = quarn::core::apply_jq(parsed, c.ours); }, 1);
    double t_write = seconds_of([&] { emit(quarn::json::write_pretty(filtered)); }, 1);
    // The text and the parsed tree are released before jq is timed, so this process holds less
    // memory meanwhile.
    text.reset();
    parsed = {};
    std::printf("  %-32s parsed value: parse %.3f s, filter %.3f s, write %.3f s\n", c.ours, t_parse, t_filter,
                t_write);
    double theirs = run_jq(file, c.theirs);
    // A ratio above 1 means this program is faster: 2.0 s for jq against 0.16 s over the text
    // gives 12.5, which meets the goal. Only the ratio over the text decides; the parsed-value one
    // is printed for comparison.
    double ratio_tree = theirs / tree, ratio_stream = theirs / stream;
    std::printf("  %-32s parsed value %7.3f s  over text %7.3f s  jq %7.3f s  ratio %5.1fx / %5.1fx %s\n", c.ours, tree,
                stream, theirs, ratio_tree, ratio_stream, ratio_stream >= 10 ? "ok" : "BELOW GOAL");
    all_ok = all_ok && ratio_stream >= 10;
    g_goals.check(ratio_stream >= 10,
                  fmt::format("mini-jq {} at least 10x faster than jq end to end ({:.1f}x)", c.ours, ratio_stream));
  }
  std::filesystem::remove_all(dir);
  std::printf("  goal >= 10x faster end to end: %s\n", all_ok ? "met" : "NOT MET");
}

// Status and description vary with i % 3 and i % 2, so the mix of cells repeats every six rows and
// both table sizes carry nearly the same load per row.
quarn::tui::Table make_table(std::size_t rows) {
  using namespace quarn::tui;
  Table t({table_column("ID", 8), table_column_flex("NAME", 10), table_column("STATUS", 9),
           table_column_flex("DESCRIPTION", 20), table_column("UPDATED", 19)});
  for (std::size_t i = 0; i < rows; ++i) {
    table_add_row(t, {std::to_string(i), fmt::format("repo-{}", i), i % 3 ? colorize_status("success") : "failed",
                      i % 2 ? fmt::format("中文描述 {} 带一些更长的文字内容以便截断", i)
                            : fmt::format("plain description number {} that is rather long", i),
                      "2024-01-02 03:04:05"});
  }
  return t;
}

// Compares the render cost per row at two sizes. Tables are built outside the timed callback, so
// only table_render is measured.
void bench_table() {
  std::printf("table fitting (render to text, 100 columns)\n");
  double per_row[2];
  std::size_t sizes[2] = {10'000, 100'000};
  for (int k = 0; k < 2; ++k) {
    auto t = make_table(sizes[k]);
    // Printing the size afterwards keeps the rendered result in use.
    std::size_t bytes = 0;
    double s = seconds_of([&] { bytes = quarn::tui::table_render(t, 100).size(); }, 3);
    // Seconds to nanoseconds per row: 0.02 s over 10,000 rows is 2000 ns.
    per_row[k] = s / sizes[k] * 1e9;
    std::printf("  %7zu rows: %8.3f ms, %6.0f ns/row (%zu bytes)\n", sizes[k], s * 1e3, per_row[k], bytes);
  }
  // With ten times the rows, a linear render stays near 1 and a quadratic one nears 10. 2000 ns
  // growing to 2600 ns gives 1.3 and passes.
  double growth = per_row[1] / per_row[0];
  std::printf("  per-row cost 100k / 10k: %.2f (%s)\n", growth, growth <= 1.5 ? "linear" : "NOT LINEAR");
  g_goals.check(growth <= 1.5,
                fmt::format("table fitting linear (per-row cost 100k / 10k {:.2f}, goal <= 1.5)", growth));
}

}  // namespace

int main(int argc, char** argv) {
  // strtoul yields 0 for text that is not a number, and 0 is replaced by the default of 50 below.
  std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  g_null = std::fopen("/dev/null", "wb");
  bench_jq(mb == 0 ? 50 : mb);
  bench_table();
  return g_goals.finish();
}
