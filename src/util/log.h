#pragma once
// Structured logging: one plain line per event on standard error,
// "2026-01-02T03:04:05.678Z WARN quarn_api::client: message".
// The filter comes from QUARN_LOG (comma-separated "level" or "target=level"
// directives) and defaults to "warn". Never pass tokens or headers here.
#include <string_view>

#include <fmt/format.h>

namespace quarn::util {
class Output;
}

namespace quarn::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

// Installs the filter from the environment (QUARN_LOG); called once by main.
void init_from_env();
// Installs an explicit filter text (tests).
void set_filter(std::string_view directives);
bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);
// write() on another stream (tests).
void write_to(util::Output& err, Level level, std::string_view target, std::string_view message);

template <class... A>
void event(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(level, target)) write(level, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(std::string_view t, fmt::format_string<A...> f, A&&... a) {
  event(Level::Error, t, f, std::forward<A>(a)...);
}
template <class... A>
void warn(std::string_view t, fmt::format_string<A...> f, A&&... a) {
  event(Level::Warn, t, f, std::forward<A>(a)...);
}
template <class... A>
void info(std::string_view t, fmt::format_string<A...> f, A&&... a) {
  event(Level::Info, t, f, std::forward<A>(a)...);
}
template <class... A>
void debug(std::string_view t, fmt::format_string<A...> f, A&&... a) {
  event(Level::Debug, t, f, std::forward<A>(a)...);
}
template <class... A>
void trace(std::string_view t, fmt::format_string<A...> f, A&&... a) {
  event(Level::Trace, t, f, std::forward<A>(a)...);
}

}  // namespace quarn::log
