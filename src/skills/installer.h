#pragma once
// Putting a fetched skill on disk: once, in full, into the canonical folder
// <base>/.agents/skills/<name>, then linked (or copied) into each target
// agent's own skills folder.
#include <filesystem>
#include <memory>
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

// What a lock entry says this program stamped into the SKILL.md it installed
// (quarn-repo and quarn-path below metadata): the entry's source and skillPath.
struct SkillOrigin {
  std::string repo;
  std::string skill_path;
};

// What existing folders may be replaced without --force. An agent folder: a
// link to the canonical folder always; a real folder only when this program
// copied it. The canonical folder: only one whose SKILL.md carries the stamp
// of the skill being installed (the lock file records no base, so a folder of
// that name may be the user's own).
struct AgentFolderPolicy {
  bool force = false;
  std::vector<std::string> copied_by_us;  // agent ids whose folder this program copied
  SkillOrigin origin;                     // the stamp the skill being installed carries
  // How the refusal of a folder that is not this program's says to take it
  // over ("用 --force 重试" for install, whose --force means exactly that).
  std::string_view take_over_hint = "用 --force 重试";
};

// A skill name that stays one folder below the skills folder: not empty, not
// "." or "..", and without "/", "\" or NUL. Names from the platform and from
// the lock file alike must be plain before they name a path.
bool is_plain_skill_name(std::string_view name);

std::filesystem::path resolve_install_base(const InstallScope& scope);
std::filesystem::path canonical_skill_dir(const std::filesystem::path& base, std::string_view name);
std::filesystem::path agent_skill_dir(const std::filesystem::path& base, const AgentSpec& agent, std::string_view name);
// Whether an agent's folder is the canonical folder itself: the same path, or
// one whose parent leads (through links) to the canonical folder's parent, as
// when `.claude/skills` is a link to `.agents/skills`. Nothing is linked or
// copied there, and nothing of it is removed but the canonical folder.
bool is_canonical_place(const std::filesystem::path& agent_dir, const std::filesystem::path& canonical);

// Throws quarn::Error. Every refusal (names, file paths, linked folders that
// lead out of the base, canonical and agent folders that are not this
// program's, unless policy.force) comes
// before anything changes; the files are written into the staging folder
// and replace the installed skill only once complete, in one swap
// (util/folder_swap.h) that leaves no moment without the skill's folder, so a
// failure while writing them (or while moving them in) leaves it as it was. Agent links
// lead to the canonical folder from wherever they are (absolute when the
// base is relative).
//
// check_install_files: only the refusals of install_files, changing nothing;
// a command runs them before it writes (or locks) anything of its own.
void check_install_files(const std::vector<FetchedSkillFile>& files, const std::filesystem::path& base,
                         std::string_view name, const std::vector<const AgentSpec*>& agents,
                         const AgentFolderPolicy& policy = {});

std::vector<InstallTarget> install_files(const std::vector<FetchedSkillFile>& files, const std::filesystem::path& base,
                                         std::string_view name, const std::vector<const AgentSpec*>& agents, bool copy,
                                         const AgentFolderPolicy& policy = {});

// This process's work folder below a base's staging folder (installer_internal.h).
struct StagingRun;

// A skill's files written in full below the base's staging folder, in the
// work folder this process's run shares for all it stages there at once, not
// yet in place: the slow part of an install, done without holding the lock
// file's lock. They wait on disk, not in memory, and are removed when the
// staged skill is dropped or destroyed unless install_staged moved them in;
// what a killed run leaves, the next run's recover_staging removes.
class StagedSkill {
 public:
  StagedSkill() = default;
  StagedSkill(StagedSkill&& o) noexcept;
  StagedSkill& operator=(StagedSkill&& o) noexcept;
  StagedSkill(const StagedSkill&) = delete;
  StagedSkill& operator=(const StagedSkill&) = delete;
  ~StagedSkill();

  explicit operator bool() const { return !step_.empty(); }
  const std::string& name() const { return name_; }
  void drop() noexcept;

 private:
  friend StagedSkill stage_install_files(const std::vector<FetchedSkillFile>&, const std::filesystem::path&,
                                         std::string_view, const std::vector<const AgentSpec*>&,
                                         const AgentFolderPolicy&);
  friend std::vector<InstallTarget> install_staged(StagedSkill&, const std::vector<const AgentSpec*>&, bool,
                                                   const AgentFolderPolicy&);
  std::filesystem::path base_;
  std::shared_ptr<StagingRun> run_;
  std::filesystem::path step_;
  std::string name_;
};

// install_files in two steps: every refusal, then the files written into
// the staging folder; and, under the lock file's lock, the refusals again
// (the folders may have changed meanwhile), the move into place and the
// agents' links or copies. The staged skill is used up either way.
StagedSkill stage_install_files(const std::vector<FetchedSkillFile>& files, const std::filesystem::path& base,
                                std::string_view name, const std::vector<const AgentSpec*>& agents,
                                const AgentFolderPolicy& policy = {});
std::vector<InstallTarget> install_staged(StagedSkill& staged, const std::vector<const AgentSpec*>& agents, bool copy,
                                          const AgentFolderPolicy& policy = {});

// Where install_files stages its copies: <base>/.agents/.quarnctl-staging,
// outside every skills folder and on the base's file system.
std::filesystem::path staging_root(const std::filesystem::path& base);

// What runs that have ended (told by their folder's lock, whatever the
// process number in its name) left in the base's staging folder: an old copy
// whose canonical folder is missing is put back, then their folders are
// removed; one holding an old copy that could not go back stays, with a
// warning, for a later run. Folders of live runs (this process's own
// included), names this program does not make, and folders holding anything
// but step folders (not this version's), stay. Run under the lock file's
// lock; install_files runs it itself.
void recover_staging(const std::filesystem::path& base);

void copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// A real folder first leaves its place in one move into the base's staging
// folder and is deleted there (when the move cannot be made, in place); an
// empty base deletes in place.
RemoveOutcome remove_installed_path(const std::filesystem::path& path, const std::filesystem::path& base = {});

// Whether a folder's parent leads (through links) out of the base: install
// writes nothing there, and remove deletes nothing there.
bool parent_leaves_base(const std::filesystem::path& base, const std::filesystem::path& dir);

// Whose the thing at a skill's folder is. The lock file records no base, so a
// folder of the same name in another project may be the user's own.
enum class FolderOwner { Missing, Ours, Foreign };

// The canonical folder is this program's only as a real folder whose SKILL.md
// carries the entry's stamp.
FolderOwner canonical_folder_owner(const std::filesystem::path& canonical, const SkillOrigin& origin);
// An agent folder: a link is this program's when it leads to the canonical
// folder and that folder is not another's; a real folder (a copy) when its
// SKILL.md carries the stamp. A folder that cannot be looked at counts as this
// program's, so that removing it reports why.
FolderOwner agent_folder_owner(const std::filesystem::path& dir, const std::filesystem::path& canonical,
                               FolderOwner canonical_owner, const SkillOrigin& origin);

}  // namespace quarn::skills
