/*
 * Filters log events by target and level and writes them as timestamped UTC lines. set_filter
 * parses a comma-separated text into a directive list that enabled() consults; the write functions
 * do not check it themselves, so callers ask first. The list has no lock, so the filter must not
 * be replaced while other threads are asking.
 */
#include "util/log.h"

#include "util/io.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarn::log {
namespace {

struct Directive {
  std::string target;  // empty: every target
  Level level;
};

std::vector<Directive>& directives() {
  static std::vector<Directive> d{{"", Level::Warn}};
  return d;
}

std::optional<Level> parse_level(std::string_view s) {
  std::string l(s);
  for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (l == "error") return Level::Error;
  if (l == "warn" || l == "warning") return Level::Warn;
  if (l == "info") return Level::Info;
  if (l == "debug") return Level::Debug;
  if (l == "trace") return Level::Trace;
  // enabled() admits levels up to the directive's number, so 0 shuts out those numbered above it.
  if (l == "off") return static_cast<Level>(0);
  return std::nullopt;
}

const char* level_name(Level l) {
  switch (l) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "";
}

}  // namespace

// Replaces the whole filter. `info,net=debug` gives Info for all targets and Debug for `net`.
// Spaces are trimmed around an item but not around `=`, so `net = debug` is skipped.
void set_filter(std::string_view text) {
  std::vector<Directive> out;
  while (!text.empty()) {
    auto comma = text.find(',');
    auto item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      // Level names win over targets: a bare `debug` sets the general level.
      if (auto l = parse_level(item)) out.push_back({"", *l});
      else out.push_back({std::string(item), Level::Trace});  // a bare target enables it fully
    } else if (auto l = parse_level(item.substr(eq + 1))) {
      out.push_back({std::string(item.substr(0, eq)), *l});
    }
    // Malformed directives are skipped.
  }
  // An empty or wholly malformed text falls back to warnings instead of silencing everything.
  if (out.empty()) out.push_back({"", Level::Warn});
  directives() = std::move(out);
}

void init_from_env() {
  const char* v = std::getenv("QUARN_LOG");
  set_filter(v && *v ? v : "warn");
}

bool enabled(Level level, std::string_view target) {
  // The most specific (longest) matching target prefix decides.
  const Directive* best = nullptr;
  for (const auto& d : directives()) {
    // A prefix must end at a `::` boundary: `net` covers `net` and `net::http`, but not `network`.
    bool match =
        d.target.empty() || (target.starts_with(d.target) &&
                             (target.size() == d.target.size() || target.substr(d.target.size()).starts_with("::")));
    // On equal length the later directive wins, so `net=info,net=debug` means Debug.
    if (match && (!best || d.target.size() >= best->target.size())) best = &d;
  }
  // A target that no directive covers is disabled, as happens to `db` under `net=debug` alone.
  return best && static_cast<int>(level) <= static_cast<int>(best->level);
}

void write(Level level, std::string_view target, std::string_view message) {
  write_to(util::process_stderr(), level, target, message);
}

void write_to(util::Output& err, Level level, std::string_view target, std::string_view message) {
  using namespace std::chrono;
  auto now = system_clock::now();
  // Whole seconds go through the calendar conversion, and the remainder supplies the six
  // fractional digits.
  auto secs = time_point_cast<seconds>(now);
  auto micros = duration_cast<microseconds>(now - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  const std::string stamp = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(micros));
  // A message quotes what servers and files said: on a terminal it stays on
  // its event's line, so it cannot pass for a log line of its own.
  std::string line = fmt::format("{} {:>5} {}: {}\n", stamp, level_name(level), target, err.shown_line(message));
  static std::mutex mu;
  std::lock_guard lock(mu);
  // The line goes out in one call, so concurrent events do not mix. On a terminal, print also
  // makes control characters in the target visible.
  err.print(line);
}

}  // namespace quarn::log
