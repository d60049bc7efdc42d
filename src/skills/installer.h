#pragma once
// Putting a fetched skill on disk: once, in full, into the canonical folder
// <base>/.agents/skills/<name>, then linked (or copied) into each target
// agent's own skills folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/agents.h"
#include "skills/fetcher.h"

namespace quarn::skills {

struct InstallScope {
  enum Kind { Project, User, Dir };
  Kind kind = Project;
  std::filesystem::path dir;  // Dir only
};

struct InstallTarget {
  std::filesystem::path path;  // the agent folder
  const AgentSpec* agent = nullptr;
  bool shared = false;  // the agent reads the canonical folder itself
};

struct RemoveOutcome {
  enum Kind { Deleted, Missing, Failed };
  Kind kind = Missing;
  std::string error;  // Failed only
};

// What an existing agent folder may be replaced without --force: a link to
// the canonical folder always; a real folder only when this program copied it.
struct AgentFolderPolicy {
  bool force = false;
  std::vector<std::string> copied_by_us;  // agent ids whose folder this program copied
};

// A skill name that stays one folder below the skills folder: not empty, not
// "." or "..", and without "/", "\" or NUL. Names from the platform and from
// the lock file alike must be plain before they name a path.
bool is_plain_skill_name(std::string_view name);

std::filesystem::path resolve_install_base(const InstallScope& scope);
std::filesystem::path canonical_skill_dir(const std::filesystem::path& base, std::string_view name);
std::filesystem::path agent_skill_dir(const std::filesystem::path& base, const AgentSpec& agent, std::string_view name);

// Throws quarn::Error. Every refusal (names, file paths, linked folders that
// lead out of the base, agent folders that are not this program's) comes
// before anything changes; the files are written beside the installed skill
// and replace it only once complete, so a failure while writing them leaves
// it as it was. Agent links lead to the canonical folder from wherever they
// are (absolute when the base is relative).
// Only the refusals of install_files, changing nothing: a command runs them
// before it writes (or locks) anything of its own.
void check_install_files(const std::vector<FetchedSkillFile>& files, const std::filesystem::path& base,
                         std::string_view name, const std::vector<const AgentSpec*>& agents,
                         const AgentFolderPolicy& policy = {});

std::vector<InstallTarget> install_files(const std::vector<FetchedSkillFile>& files, const std::filesystem::path& base,
                                         std::string_view name, const std::vector<const AgentSpec*>& agents, bool copy,
                                         const AgentFolderPolicy& policy = {});

void copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

RemoveOutcome remove_installed_path(const std::filesystem::path& path);

// The waits between attempts to remove or rename (tests make them instant).
void set_install_retry_sleeper(std::function<void(std::chrono::milliseconds)> sleeper);

}  // namespace quarn::skills
