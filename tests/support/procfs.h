#pragma once
// What /proc tells of other processes, any of which may end between the
// listing and the read: a process that is gone is skipped (or reported as
// ended), never a thrown stream error. The reads go through the program's
// bounded reader, which reports a vanished process as a failed read.
#include <sys/types.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/bounded_read.h"

namespace quarn::test {

// The whole of /proc/<pid>/<file>; none when the process is gone (or the
// file cannot be read).
inline std::optional<std::string> proc_file(pid_t pid, std::string_view file) {
  const std::filesystem::path p = std::filesystem::path("/proc") / std::to_string(pid) / file;
  auto r = util::read_file_bounded(p, std::size_t{1} << 20);
  if (!r) return std::nullopt;
  return std::move(r.bytes);
}

// Whether `pid` has ended: gone, or a zombie its parent has not reaped.
inline bool process_ended(pid_t pid) {
  const auto stat = proc_file(pid, "stat");
  if (!stat) return true;
  // "PID (COMMAND) STATE ...": the command may hold spaces and parentheses.
  const auto close = stat->rfind(')');
  return close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] == 'Z';
}

// The processes whose command line holds each of `words`, in /proc's order.
inline std::vector<pid_t> processes_with(const std::vector<std::string>& words) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    const auto cmdline = proc_file(pid, "cmdline");
    if (!cmdline) continue;  // ended since the listing
    bool all = true;
    for (const auto& w : words) all = all && cmdline->find(w) != std::string::npos;
    if (all) out.push_back(pid);
  }
  return out;
}

// The first child of `pid` that /proc lists; 0 when it has none (or is gone).
inline pid_t first_child(pid_t pid) {
  const auto children = proc_file(pid, "task/" + std::to_string(pid) + "/children");
  if (!children) return 0;
  try {
    return static_cast<pid_t>(std::stol(*children));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace quarn::test
