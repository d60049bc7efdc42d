#pragma once
// What the parts of the installer share, for its own files only: paths and
// the refusals that keep files inside the base (installer_paths.cpp), whose a
// folder is (installer_owner.cpp), folder moves under the retry schedule and
// their texts (installer_moves.cpp), and the run's work folder below the
// base's staging folder (installer_staging.cpp).
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "skills/installer.h"
#include "util/error.h"
#include "util/folder_swap.h"
#include "util/run_folder.h"

namespace quarn::skills {

// This process's work folder below one base's staging folder, shared by all
// that is staged or moved aside there at once: a run folder holds an open
// descriptor for its lock, and a run may stage hundreds of skills. Each
// skill, agent copy and removal has a numbered step folder of its own in it.
// The folder goes with its last step; it stays, for a later run to put back,
// when it holds an old copy that could not go back.
struct StagingRun {
  util::RunFolder folder;
  std::atomic<unsigned> steps{0};
  std::atomic<bool> holds_old_copy{false};
  ~StagingRun();
};

namespace detail {

inline constexpr std::string_view kLog = "quarn_skills::installer";

// ---- paths (installer_paths.cpp)

// `p` with links resolved as far as it exists, the rest appended.
std::filesystem::path resolved(const std::filesystem::path& p);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// A folder the install writes into must stay below the base once links are
// followed: a linked parent must not carry the skill somewhere else.
void ensure_inside_base(const std::filesystem::path& base, const std::filesystem::path& target);
// A folder that create_directories will have to make: the nearest part of it
// that exists must be a folder (after links), or the creation would fail
// half-way; `message` names `shown`.
void ensure_creatable(const std::filesystem::path& dir, std::string_view message, const std::filesystem::path& shown);
void refuse_plain_name(std::string_view name);
// The file's place below the skill folder, as a relative path; "." / ".."
// segments and absolute paths from the platform are refused.
std::filesystem::path file_place(const std::string& rel);
// Whether `link` leads to the folder `dir` (the same file once followed).
bool leads_to(const std::filesystem::path& link, const std::filesystem::path& dir);

// ---- whose a folder is (installer_owner.cpp)

struct AgentPlace {
  const AgentSpec* agent;
  std::filesystem::path dir;
  bool shared;
};

// Everything that can refuse the install, checked before anything changes:
// folders that links would carry out of the base, and canonical and agent
// folders that are not this program's.
std::vector<AgentPlace> check_install(const std::filesystem::path& base, const std::filesystem::path& canonical,
                                      const std::vector<const AgentSpec*>& agents, const AgentFolderPolicy& policy);

// ---- moves (installer_moves.cpp)

inline constexpr int kAttempts = 6;

// Every folder move of the installer: through the test seam, each retried
// under the schedule with a DEBUG event for each failed attempt.
util::MoveCalls install_moves();
// The seam alone, one attempt.
util::MoveCalls single_move();
std::string error_with_kind(const std::error_code& ec);
// The error of a folder that could not be moved into its place.
Error move_in_failed(const std::filesystem::path& from, const std::filesystem::path& to, const std::error_code& ec);
// The error of an old skill folder that could not leave its place.
Error clean_failed(const std::filesystem::path& dir, const std::error_code& last);
// Removes a folder tree under the retry schedule; a missing folder counts as removed.
void clean_dir(const std::filesystem::path& dir);

// ---- the run's work folder (installer_staging.cpp)

util::WorkArea staging_area(const std::filesystem::path& base);
std::shared_ptr<StagingRun> staging_run(const std::filesystem::path& base);
// A fresh step folder in the run's work folder.
std::filesystem::path new_step(StagingRun& run);
void drop_step(const std::filesystem::path& step) noexcept;
// The files, written in full into a step folder of this run's work folder
// (outside every skills folder, so no tool reads a half-written copy; on the
// base's file system, so the moves stay renames). On a failure (a full disk,
// a file-size limit) nothing of it stays.
std::filesystem::path stage_files(const std::vector<FetchedSkillFile>& files,
                                  const std::vector<std::filesystem::path>& places,
                                  const std::filesystem::path& canonical, StagingRun& run);

}  // namespace detail
}  // namespace quarn::skills
