// The installer's folder moves and removals under the retry schedule, and the
// texts of their failures.
#include <array>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "skills/installer.h"
#include "skills/installer_internal.h"
#include "util/error.h"
#include "util/log.h"
#include "util/pause.h"
#include "util/test_seams.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
using detail::kAttempts;
using detail::kLog;

// The waits before the second to the sixth attempt.
constexpr std::array<int, kAttempts - 1> kRetryWaitsMs = {50, 100, 250, 500, 1000};

// The wait before attempt `attempt` (2 ..= kAttempts).
void wait_before(int attempt) {
  // Valid only for attempts 2 to 6: attempt 2 reads index 0 (50 ms) and attempt 6 reads index 4
  // (1000 ms), so six failed attempts wait 1900 ms in all.
  util::pause_for(util::Wait::InstallRetry, std::chrono::milliseconds(kRetryWaitsMs[attempt - 2]));
}

std::string kind_text(const std::error_code& ec) {
  // Only the number is read, as an errno value; the error's category is not looked at.
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "PermissionDenied";
    case std::errc::no_such_file_or_directory: return "NotFound";
    case std::errc::file_exists: return "AlreadyExists";
    case std::errc::directory_not_empty: return "DirectoryNotEmpty";
    case std::errc::device_or_resource_busy: return "ResourceBusy";
    case std::errc::not_a_directory: return "NotADirectory";
    case std::errc::is_a_directory: return "IsADirectory";
    case std::errc::read_only_file_system: return "ReadOnlyFilesystem";
    default: return "Other";
  }
}

}  // namespace

util::MoveCalls detail::single_move() {
  util::MoveCalls calls;
  calls.move = [](util::FolderMove how, const fs::path& from, const fs::path& to) {
    // The seam is asked at each move, not when the calls are built, so a renamer set afterwards
    // still takes effect.
    if (auto renamer = util::seams::install_renamer()) return renamer(how, from, to);
    return util::system_move(how, from, to);
  };
  return calls;
}

util::MoveCalls detail::install_moves() {
  util::MoveCalls calls = single_move();
  // `attempts` counts the attempts made so far: after the first failure the wait is the one before
  // attempt 2, 50 ms.
  calls.again = [](util::FolderMove, const fs::path& from, const fs::path& to, const std::error_code& ec,
                   int attempts) {
    log::debug(kLog, "rename attempt {} failed for {} → {}: {} (kind={})", attempts, from.string(), to.string(),
               ec.message(), kind_text(ec));
    // Must come before the wait: with six attempts made, wait_before(7) would read index 5, past
    // the end of the table.
    if (attempts >= kAttempts) return false;
    wait_before(attempts + 1);
    return true;
  };
  return calls;
}

std::string detail::error_with_kind(const std::error_code& ec) {
  return fmt::format("{} (kind={})", ec.message(), kind_text(ec));
}

Error detail::move_in_failed(const fs::path& from, const fs::path& to, const std::error_code& ec) {
  // The count in the text is the constant kAttempts, not one passed in, so the message fits only a
  // move that went through the whole schedule.
  return Error(
      fmt::format("原子重命名失败（已重试 {} 次）：{} → {}\n  最后错误：{}\n  提示：可能是 AV 扫描器持有 "
                  "handle，关闭后重试",
                  kAttempts, from.string(), to.string(), error_with_kind(ec)));
}

Error detail::clean_failed(const fs::path& dir, const std::error_code& last) {
  return Error(
      fmt::format("清理旧 skill 目录失败（已重试 {} 次）：{}\n  最后错误：{}\n  提示：可能是 AV 扫描器 / 编辑器 / "
                  "文件浏览器持有 handle，关闭后重试",
                  kAttempts, dir.string(), last ? error_with_kind(last) : "unknown"));
}

void detail::clean_dir(const fs::path& dir) {
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) wait_before(attempt);
    std::error_code ec;
    // A failed removal may already have deleted part of the tree. The next attempt carries on with
    // what is left, and nothing is put back if the last one fails too.
    fs::remove_all(dir, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory) return;
    // Only the newest error is kept for the message; the earlier ones appear in the debug log
    // alone.
    last = ec;
    log::debug(kLog, "clean_dir attempt {} failed for {}: {} (kind={})", attempt, dir.string(), ec.message(),
               kind_text(ec));
  }
  throw clean_failed(dir, last);
}

}  // namespace quarn::skills
