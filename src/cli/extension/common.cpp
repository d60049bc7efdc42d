/*
 * Gives the extension code its shared error texts, printable paths, quiet git runs and timestamps.
 * The helpers keep no state; run_git_quiet builds on os_cause to pass on the system's own words
 * when git cannot start.
 */
#include "cli/extension/common.h"

#include <fmt/format.h>

#include "core/git.h"
#include "util/text.h"
#include "util/time.h"

namespace quarn::cli::extension {

Error not_installed(std::string_view name) {
  return Error(fmt::format("extension 'quarn-{}' 未安装；使用 'quarnctl ext list' 查看已装清单", name));
}

std::string shown(const std::filesystem::path& p) { return util::repair_utf8(p.string()); }

std::string os_cause(const Error& e) { return e.causes().empty() ? e.message() : e.causes().back(); }

// Throws only when the run itself fails. A git that ran and exited non-zero comes back as a normal
// result, so callers must test ok() themselves.
util::ProcessResult run_git_quiet(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  try {
    return util::run_process(core::git_in_own_folder(dir, args));
  } catch (const Error& e) {
    throw Error(fmt::format("git {} 失败：请确认 git 已装并在 PATH", args.empty() ? "" : args.front()), {os_cause(e)});
  }
}

std::string now_rfc3339() {
  auto now = util::unix_now();
  auto t = util::utc_from_unix(now.seconds, now.nanosecond);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
  // The shortest of three widths that loses nothing: 120000000 ns gives ".120", 1500000 ns gives
  // ".001500", and 0 adds no fraction.
  std::uint32_t ns = now.nanosecond;
  if (ns != 0) {
    if (ns % 1000000 == 0) out += fmt::format(".{:03}", ns / 1000000);
    else if (ns % 1000 == 0) out += fmt::format(".{:06}", ns / 1000);
    else out += fmt::format(".{:09}", ns);
  }
  return out + "+00:00";
}

}  // namespace quarn::cli::extension
