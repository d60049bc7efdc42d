#pragma once
// The process-wide hooks through which tests reach inside the program, all of
// them here. Only tests (and the test build's entry) set them; the program
// itself never does, and nothing in its environment reaches them. Each starts
// empty, which is the shipped behaviour, and an empty one set restores it.
// The callers read them here at each use, so a hook set or cleared between
// two uses takes effect at the next one, on any thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "util/folder_swap.h"
#include "util/pause.h"

namespace quarn::util::seams {

// How long a wait of util::pause_for asked for `length` lasts: the hook's
// answer. A test records the waits, makes them free (no_wait) or shortens them.
using WaitHook = std::function<std::chrono::milliseconds(std::chrono::milliseconds length)>;
void set_wait(Wait which, WaitHook hook);
WaitHook wait_hook(Wait which);
inline std::chrono::milliseconds no_wait(std::chrono::milliseconds) { return {}; }

// The move every folder move of the skill installer goes through (a swap's
// exchange among them), in place of util::system_move: a test fails chosen ones.
using MoveHook =
    std::function<std::error_code(FolderMove how, const std::filesystem::path& from, const std::filesystem::path& to)>;
void set_install_renamer(MoveHook hook);
MoveHook install_renamer();

// How long a caller waits for one credential-store call, in place of the
// normal limit (zero or less restores it). Tests shorten it.
void set_keyring_timeout(std::chrono::milliseconds limit);
std::chrono::milliseconds keyring_timeout();  // zero when none is set

// What starts the detached upgrade check of extensions, given this program's
// path, in place of spawning `<program> ext _check-upgrades` (in-process
// tests' program is the test binary).
using StarterHook = std::function<void(const std::string& program)>;
void set_upgrade_check_starter(StarterHook hook);
StarterHook upgrade_check_starter();

// Called at each step of a util::StagedFile, with its target.
enum class StagedStep {
  Created,   // the temporary file made, not yet locked
  Complete,  // all its bytes written, just before the rename
};
using StagedStepHook = std::function<void(StagedStep step, const std::filesystem::path& target)>;
void set_staged_step_hook(StagedStepHook hook);
StagedStepHook staged_step_hook();

// Called by util::RunFolder between a folder's making (and opening) and its
// lock, where another run may take it for an ended run's.
using RunFolderMadeHook = std::function<void(const std::filesystem::path& run)>;
void set_run_folder_made_hook(RunFolderMadeHook hook);
RunFolderMadeHook run_folder_made_hook();

// Called with the name of each step of a change to an extension's folder as
// it is reached (the test build stops a run at a chosen step).
using ChangeStepHook = std::function<void(std::string_view step)>;
void set_change_step_hook(ChangeStepHook hook);
ChangeStepHook change_step_hook();

}  // namespace quarn::util::seams
