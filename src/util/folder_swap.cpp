/*
 * Puts a prepared folder in a target's place, by exchange where possible and otherwise by two
 * plain moves with an undo. swap_folder picks the move from what stands at the target, and its
 * results are built by swapped and failed. Moves go through the caller's hooks when set, else to
 * system_move. settle_aside is the recovery half: given the same aside and target paths, it puts
 * back an old folder left with nothing in its place.
 */
#include "util/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "util/paths.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

std::error_code errno_code() { return {errno, std::generic_category()}; }

void reach(const MoveCalls& calls, SwapStep step) {
  if (calls.reached) calls.reached(step);
}

SwapResult failed(SwapStage stage, std::error_code ec, bool old_back = true) {
  SwapResult out;
  out.error = ec;
  out.stage = stage;
  out.old_back = old_back;
  return out;
}

SwapResult swapped(const MoveCalls& calls, fs::path old) {
  reach(calls, SwapStep::Swapped);
  SwapResult out;
  out.old = std::move(old);
  return out;
}

}  // namespace

std::error_code system_move(FolderMove how, const fs::path& from, const fs::path& to) {
  if (how == FolderMove::Exchange) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return {};
    return errno_code();
  }
  std::error_code ec = rename_noreplace(from, to);
  // Invalid argument is taken as the flag being unsupported; any other error, or something
  // standing at the destination, is returned without trying the plain rename.
  if (ec != std::errc::invalid_argument || lexists(to)) return ec;
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return errno_code();
}

bool cannot_exchange(const std::error_code& ec) {
  return ec == std::errc::invalid_argument || ec == std::errc::function_not_supported ||
         ec == std::errc::operation_not_supported;
}

std::error_code move_folder(FolderMove how, const fs::path& from, const fs::path& to, const MoveCalls& calls) {
  for (int attempts = 1;; ++attempts) {
    const std::error_code ec = calls.move ? calls.move(how, from, to) : system_move(how, from, to);
    // With a hook that agrees while attempts is below 3, a move that keeps failing is made three
    // times and the last error returned.
    if (!ec || !calls.again || !calls.again(how, from, to, ec, attempts)) return ec;
  }
}

SwapResult swap_folder(const fs::path& fresh, const fs::path& target, const fs::path& aside, SwapMode mode,
                       const MoveCalls& calls) {
  // Each attempt looks again at what is in place: a folder removed or made
  // there meanwhile changes the move, not the outcome.
  for (int attempts = 1;; ++attempts) {
    // In New mode the target is not looked at: the move is NoReplace, so an occupied target comes
    // back as an error.
    const bool present = mode == SwapMode::Replace && lexists(target);
    const FolderMove how = present ? FolderMove::Exchange : FolderMove::NoReplace;
    const std::error_code ec = calls.move ? calls.move(how, fresh, target) : system_move(how, fresh, target);
    // After an exchange the old folder sits at the path fresh had, so that path is reported as
    // old.
    if (!ec) return swapped(calls, present ? fresh : fs::path());
    // Comes before the retry hook, since waiting cannot give a file system this ability. It is the
    // only way out of the loop to the code below, so something was at the target.
    if (present && cannot_exchange(ec)) break;
    if (!calls.again || !calls.again(how, fresh, target, ec, attempts))
      return failed(present ? SwapStage::Exchange : SwapStage::In, ec);
  }
  // A file system that cannot exchange: the old folder aside, then the new
  // one in; the old one back when the new one cannot go in.
  if (auto ec = move_folder(FolderMove::NoReplace, target, aside, calls)) return failed(SwapStage::Aside, ec);
  reach(calls, SwapStep::MovedAside);
  // If this fails, the undo runs while the result is built: old_back is true when that move gave
  // no error. The reported error stays that of the new folder's move.
  if (auto ec = move_folder(FolderMove::NoReplace, fresh, target, calls))
    return failed(SwapStage::In, ec, !move_folder(FolderMove::NoReplace, aside, target, calls));
  return swapped(calls, aside);
}

AsideSettled settle_aside(const fs::path& aside, const fs::path& target, const MoveCalls& calls) {
  if (!lexists(aside)) return {};
  // An occupied target means the old folder is no longer needed, so nothing is moved.
  if (lexists(target)) return {AsideFate::Stale, {}};
  if (auto ec = move_folder(FolderMove::NoReplace, aside, target, calls)) return {AsideFate::Stuck, ec};
  return {AsideFate::PutBack, {}};
}

}  // namespace quarn::util
