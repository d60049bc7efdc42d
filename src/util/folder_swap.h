#pragma once
// One folder taking another's place, for every command that replaces or
// places a folder (skills and their agents' copies, extensions, `ext create`).
// The new folder is made whole in a work folder of the run (util/run_folder.h)
// on the target's file system, then takes the target's place in one step:
// the two trade places where the file system can swap them, so the target is
// never missing and the old folder waits where the new one was made; where it
// cannot, the old folder moves aside first (a moment with nothing in place)
// and comes back when the new one cannot go in. A folder where nothing is
// arrives only there: what came meanwhile is never replaced.
//
// What a run killed half-way left, a later run settles from the run's work
// folder: an old folder aside with nothing in its place goes back
// (settle_aside), anything else goes with the work folder.
#include <filesystem>
#include <functional>
#include <system_error>

namespace quarn::util {

// The system's moves a swap is made of.
enum class FolderMove {
  Exchange,   // `from` and `to` trade places
  NoReplace,  // `from` goes to `to`, where nothing may be
};

// The move itself, once: none or the system's error. Where the file system
// takes no flags to a rename, NoReplace is a plain rename while nothing is at
// `to` (the caller's lock keeps its own runs out).
std::error_code system_move(FolderMove how, const std::filesystem::path& from, const std::filesystem::path& to);

// Whether an exchange failed because the file system cannot make one (a swap
// then moves the old folder aside first), not because of the folders.
bool cannot_exchange(const std::error_code& ec);

// The steps of a swap, as each is reached.
enum class SwapStep {
  MovedAside,  // the old folder is aside and nothing is in place (only where the system cannot exchange)
  Swapped,     // the new folder is in place
};

// What a caller adds to its moves; each may be empty.
struct MoveCalls {
  // Makes one move (system_move when empty): a test seam fails chosen ones.
  std::function<std::error_code(FolderMove, const std::filesystem::path& from, const std::filesystem::path& to)> move;
  // After a failed move, with the attempts made so far (from 1): true to try
  // once more, having waited as the caller's schedule says; false gives up.
  // Empty: one attempt.
  std::function<bool(FolderMove, const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::error_code& ec, int attempts)>
      again;
  std::function<void(SwapStep)> reached;
};

// One move under the caller's calls: its seam and its retries.
std::error_code move_folder(FolderMove how, const std::filesystem::path& from, const std::filesystem::path& to,
                            const MoveCalls& calls);

enum class SwapMode {
  Replace,  // whatever is at the target (a folder, a link, a file) or nothing
  New,      // only where nothing is
};

// Where a failed swap stopped. The target is as it was, unless the old folder
// could not come back (`old_back` false).
enum class SwapStage {
  Exchange,  // the two could not trade places
  Aside,     // the old folder could not leave (where the system cannot exchange)
  In,        // the new folder could not take the place
};

struct SwapResult {
  std::error_code error;  // none: swapped
  SwapStage stage = SwapStage::In;
  bool old_back = true;
  // Swapped: where what was replaced is now (the new folder's former path
  // after an exchange, `aside` else); empty when nothing was replaced.
  std::filesystem::path old;
  explicit operator bool() const { return !error; }
};

// `fresh`, complete, takes the place of `target`. `aside` is where the old
// folder waits where the system cannot exchange: a free name beside `fresh`
// whose folder exists. Never throws.
[[nodiscard]] SwapResult swap_folder(const std::filesystem::path& fresh, const std::filesystem::path& target,
                                     const std::filesystem::path& aside, SwapMode mode, const MoveCalls& calls = {});

// What a later run found at a swap's `aside`.
enum class AsideFate {
  None,     // nothing there
  PutBack,  // the run died with the old folder aside: it is back in place
  Stale,    // something is in place (the new folder): what is aside goes with the work folder
  Stuck,    // it could not go back (`error`): it stays for a later run
};

struct AsideSettled {
  AsideFate fate = AsideFate::None;
  std::error_code error;
};

AsideSettled settle_aside(const std::filesystem::path& aside, const std::filesystem::path& target,
                          const MoveCalls& calls = {});

}  // namespace quarn::util
