// Staged skills moved into place and recorded in the lock file: a failure
// part-way records only the skills placed before it, and is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "json/reader.h"
#include "skills/agents.h"
#include "skills/installer.h"
#include "skills/lockfile.h"
#include "skills/transaction.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/folder_swap.h"
#include "util/test_seams.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;

class Transaction : public ::testing::Test {
 protected:
  // The retry waits are replaced by a no-op, so a move that fails six times does not make the test
  // sleep between tries.
  Transaction() { util::seams::set_wait(util::Wait::InstallRetry, util::seams::no_wait); }
  // The renamer set by a test captures that test's locals by reference and is held outside the
  // fixture, so it must be cleared before another test installs anything.
  ~Transaction() override { util::seams::set_install_renamer(nullptr); }

  // Writes real files to staging under base and fills in the matching lock entry, but places
  // nothing. The front matter names the same repo and path as policy.origin, so the skill's own
  // text and its recorded origin agree.
  PendingSkill staged(const std::string& name) {
    const std::string md =
        "---\nname: " + name + "\nmetadata:\n  quarn-repo: o/g/r\n  quarn-path: skills/" + name + "/SKILL.md\n---\n";
    PendingSkill p;
    p.name = name;
    p.policy.origin = {"o/g/r", "skills/" + name + "/SKILL.md"};
    p.staged = stage_install_files({{"SKILL.md", md, "sha-" + name}}, base.path(), name, agents, p.policy);
    p.entry.source = "o/g/r";
    p.entry.sourceType = "quarn";
    p.entry.sourceUrl = "https://h/o/g/r.git";
    p.entry.host = "h";
    p.entry.ref = "v1";
    p.entry.skillRoot = "skills/" + name;
    p.entry.skillPath = "skills/" + name + "/SKILL.md";
    // The size is the byte length of the text staged above, and the sha is the same label given to
    // staging, so the entry describes exactly the file that will be placed.
    p.entry.files = {{"SKILL.md", "sha-" + name, static_cast<std::int64_t>(md.size())}};
    p.entry.installedAt = p.entry.updatedAt = "2026-01-01T00:00:00Z";
    p.entry.installedAgents = {"claude-code"};
    p.entry.installMode = "symlink";
    p.files = 1;
    return p;
  }
  // Reads the lock file from disk on each call, so it shows what was saved and not what a run held
  // in memory.
  std::vector<std::string> recorded() const {
    std::vector<std::string> out;
    for (const auto& [name, v] : read_lockfile(lock_path).skills) out.push_back(name);
    return out;
  }

  // Members are built in the order they are declared, so home has to come before lock_path, which
  // uses it.
  test::TempDir base, home;
  const fs::path lock_path = home.path() / ".skill-lock.json";
  const std::vector<const AgentSpec*> agents{find_agent_by_id("claude-code")};
};

TEST_F(Transaction, AFailurePartWayRecordsOnlyTheSkillsPlacedBeforeItAndIsThrown) {
  std::vector<PendingSkill> pending;
  for (const char* name : {"a", "b", "c"}) pending.push_back(staged(name));
  // b's folder cannot take its place.
  const fs::path b = canonical_skill_dir(base.path(), "b");
  // The move is matched by its destination, so a goes through the real system move while b fails
  // on every try, as a busy folder would.
  util::seams::set_install_renamer([&](util::FolderMove how, const fs::path& from, const fs::path& to) {
    if (to == b) return std::make_error_code(std::errc::device_or_resource_busy);
    return util::system_move(how, from, to);
  });
  std::vector<std::string> said;
  std::string error;
  try {
    place_pending(lock_path, base.path(), pending, agents, false,
                  {.starting = [&](const PendingSkill& p) { said.push_back("starting " + p.name); },
                   .passed_over = [&](const PendingSkill& p, EntryChange) { said.push_back("passed over " + p.name); },
                   .placed = [&](const PendingSkill& p) { said.push_back("placed " + p.name); }});
  } catch (const Error& e) {
    error = e.message();
  }
  EXPECT_TRUE(error.starts_with("原子重命名失败（已重试 6 次）：")) << error;
  // b is announced but never reported as placed, and c is not even started: the first failure ends
  // the run.
  EXPECT_EQ(said, (std::vector<std::string>{"starting a", "placed a", "starting b"}));
  EXPECT_EQ(recorded(), std::vector<std::string>{"a"}) << "b failed, c was never placed";
  EXPECT_TRUE(fs::exists(canonical_skill_dir(base.path(), "a") / "SKILL.md"));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(fs::exists(canonical_skill_dir(base.path(), "c")));
  // The staged part is used up for all three, including c, which was never reached, so a caller
  // cannot place the same list again after a failure.
  for (const auto& p : pending) EXPECT_FALSE(p.staged) << p.name << " used up";
  EXPECT_FALSE(fs::exists(staging_root(base.path())));
}

// A skill whose entry changed since this run read it is passed over, with
// the change named; the rest are placed and recorded.
TEST_F(Transaction, ASkillWhoseEntryChangedMeanwhileIsPassedOverWithTheChangeNamed) {
  std::vector<PendingSkill> pending;
  for (const char* name : {"gone", "appeared", "theirs", "edited", "same"}) pending.push_back(staged(name));
  // Stands for the entry as this run first saw it. pending[1] is left without one, meaning that no
  // entry existed then, so finding one now is reported as Appeared.
  const json::Value ours = json::parse(R"({"sourceType":"quarn"})");
  pending[0].read = ours;  // read, since removed
  pending[2].read = ours;  // read, since another tool's
  pending[3].read = ours;  // read, since changed
  pending[4].read = ours;
  // The file as it stands at placing time: "gone" is missing, "edited" has an extra key, and
  // "same" matches what was read. "theirs" differs as well, but its change of owner is reported
  // ahead of a plain change.
  home.write(".skill-lock.json",
             R"({"version":3,"skills":{"appeared":{"sourceType":"quarn"},"theirs":{"sourceType":"github"},)"
             R"("edited":{"sourceType":"quarn","x":1},"same":{"sourceType":"quarn"}}})");
  std::vector<std::string> said;
  const PlacedCount count =
      place_pending(lock_path, base.path(), pending, agents, false,
                    {.starting = {},
                     .passed_over =
                         [&](const PendingSkill& p, EntryChange change) {
                           // Indexed by the enum's numeric value, so this list must follow the
                           // order of EntryChange whenever that changes.
                           static const char* const kNames[] = {"Gone", "Appeared", "NotOurs", "Changed"};
                           said.push_back(p.name + " " + kNames[static_cast<int>(change)]);
                         },
                     .placed = [&](const PendingSkill& p) { said.push_back("placed " + p.name); }});
  EXPECT_EQ(said, (std::vector<std::string>{"gone Gone", "appeared Appeared", "theirs NotOurs", "edited Changed",
                                            "placed same"}));
  // Five were staged: one placed and four passed over. Each carries files = 1, so a total of 1
  // shows that only placed skills add to it.
  EXPECT_EQ(count.done, 1u);
  EXPECT_EQ(count.passed_over, 4u);
  EXPECT_EQ(count.files, 1u);
  EXPECT_FALSE(fs::exists(canonical_skill_dir(base.path(), "gone")));
  EXPECT_TRUE(fs::exists(canonical_skill_dir(base.path(), "same")));
  // Skills that are passed over have their staged copies removed too; otherwise four folders would
  // keep the staging root in being.
  EXPECT_FALSE(fs::exists(staging_root(base.path())));
}

}  // namespace
}  // namespace quarn::skills
