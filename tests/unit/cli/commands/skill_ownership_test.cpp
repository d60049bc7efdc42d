// What the skill commands may take for their own: remove deletes only the
// folders this program made, and an update does not bring back a skill that
// another run removed (or another tool took) meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "skill_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Runs skill remove and skill update on projects whose skill folders are laid out by hand, and
// checks which folders and lock file entries the commands touch. Usually the entry comes from a
// real install into project a while the command is aimed at project b, so the entry alone does not
// prove that a folder in b is this program's. The table tests empty the projects, put the lock
// file into a known state, build a layout and only then run the command. Results are judged by the
// exit code, the printed lines, the lock text and, in several tests, a snapshot of the trees
// before and after.
const std::string kHandMade = "---\nname: pdf\ndescription: the user's own\n---\nmine\n";

// Builds a SKILL.md that carries a stamp, with only the repo and path lines filled in. The callers
// make one of the two differ from the installed skill: x/y/z with the right path, or o/g/r with
// skills/other/SKILL.md. In both cases the folder must count as someone else's.
std::string stamped_by(const std::string& repo, const std::string& path) {
  return "---\nname: pdf\nmetadata:\n  quarn-repo: " + repo + "\n  quarn-path: " + path + "\n---\nbody\n";
}

class SkillOwnership : public SkillRepoTest {};

// The entry goes when at least one folder here was deleted, or when there was nothing here at all.
// It stays when everything found here belongs to others, since the real install is then somewhere
// else.
TEST_F(SkillOwnership, RemoveInAnotherProjectDeletesOnlyWhatThisProgramMade) {
  serve_install();
  ASSERT_EQ(install_into(project_a).exit, 0);
  // Kept so that the loop can put the entry back before each case; a case that removes it would
  // otherwise leave the next one with nothing to remove.
  const std::string installed_lock = lock_text();
  const fs::path a_canonical = project_a.path() / ".agents/skills/pdf";
  // Compared again after each case: one layout links from b straight into this folder, and a
  // delete that followed the link would destroy the install in a.
  const std::string a_skill_md = *project_a.read(".agents/skills/pdf/SKILL.md");

  const fs::path canonical = project_b.path() / ".agents/skills/pdf";
  const fs::path claude = project_b.path() / ".claude/skills/pdf";
  const std::string c = canonical.string(), l = claude.string();
  // Lies outside project b, so the wipe at the start of a case does not reach it. It must outlive
  // the table, whose setups refer to it.
  TempDir elsewhere;
  const std::string keep_c = "  [keep] canonical 不是 quarnctl 创建的，保留: " + c + "\n";
  const std::string keep_l = "  [keep] claude-code 不是 quarnctl 创建的，保留: " + l + "\n";
  // Printed in place of the removed line when the entry is kept, after the lines for the single
  // folders.
  const std::string entry_stays = "  ⚠ 此处只有不是 quarnctl 创建的目录（安装在别处），lockfile entry 保留\n";
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::string lines;
    // Whether the lock text must differ from installed_lock after the run.
    bool entry_removed;
    std::string summary;            // removed, deleted, missing
    std::vector<std::string> kept;  // below B, with the bytes they had
  };
  // The expected lines are built here, but the setups run later in the loop and capture by
  // reference, so the paths above have to stay alive and unchanged until then.
  const std::vector<Case> cases = {
      {"the user's own folders",
       [&] {
         // Neither file has a stamp, so both places are kept. They exist, so they do not count as
         // missing either: 0 deleted, 0 missing.
         project_b.write(".agents/skills/pdf/SKILL.md", kHandMade);
         project_b.write(".claude/skills/pdf/SKILL.md", kHandMade);
       },
       keep_c + keep_l + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 0 missing",
       {".agents/skills/pdf/SKILL.md", ".claude/skills/pdf/SKILL.md"}},
      {"a folder stamped for another source",
       [&] { project_b.write(".agents/skills/pdf/SKILL.md", stamped_by("x/y/z", "skills/pdf/SKILL.md")); },
       keep_c + "  [skip] claude-code 不存在: " + l + "\n" + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 1 missing",
       {".agents/skills/pdf/SKILL.md"}},
      {"a folder stamped for another path of the source",
       [&] { project_b.write(".agents/skills/pdf/SKILL.md", stamped_by("o/g/r", "skills/other/SKILL.md")); },
       keep_c + "  [skip] claude-code 不存在: " + l + "\n" + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 1 missing",
       {".agents/skills/pdf/SKILL.md"}},
      {"this program's install, a copied canonical folder and a link to it",
       [&] {
         // Neither the copy nor the link creates its parent folders, so they are made first. The
         // copy brings the stamp of a's install with it, which is what makes this folder removable
         // in b.
         fs::create_directories(canonical.parent_path());
         fs::copy(a_canonical, canonical, fs::copy_options::recursive);
         fs::create_directories(claude.parent_path());
         // A link to a canonical folder that is this program's is taken along with it, so the
         // summary counts two: the folder and the link.
         fs::create_directory_symlink(canonical, claude);
       },
       "  [del] canonical: " + c + "\n  [del] claude-code: " + l + "\n  ✓ removed\n",
       true,
       "1 skill(s) from lockfile; 2 dirs deleted from disk; 0 missing",
       {}},
      {"a link that leads to another project's folder",
       [&] {
         // The stamp is readable through this link, yet the folder behind it belongs to project a.
         // The link is therefore kept as foreign, and only the canonical place counts as missing.
         fs::create_directories(claude.parent_path());
         fs::create_directory_symlink(a_canonical, claude);
       },
       "  [skip] canonical 不存在: " + c + "\n" + keep_l + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 1 missing",
       {}},
      {"the user's link to the user's own folder",
       [&] {
         // The link leads to the canonical place, but what stands there is the user's, so the link
         // counts as the user's too and neither is deleted.
         project_b.write(".agents/skills/pdf/SKILL.md", kHandMade);
         fs::create_directories(claude.parent_path());
         // The target is resolved from the folder that holds the link: from .claude/skills two
         // steps up is the project, then .agents/skills/pdf.
         fs::create_directory_symlink("../../.agents/skills/pdf", claude);
       },
       keep_c + keep_l + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 0 missing",
       {".agents/skills/pdf/SKILL.md"}},
      {"a file where the folder would be",
       [&] { project_b.write(".agents/skills/pdf", "a file"); },
       keep_c + "  [skip] claude-code 不存在: " + l + "\n" + entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 1 missing",
       {".agents/skills/pdf"}},
      {"a copy this program made beside the user's own canonical folder",
       [&] {
         // A mixed layout: the canonical folder is kept, but the stamped copy is deleted, and that
         // one deletion is enough for the entry to go. Hence 1 skill removed and 1 dir deleted
         // although a keep line is printed.
         project_b.write(".agents/skills/pdf/SKILL.md", kHandMade);
         fs::create_directories(claude.parent_path());
         fs::copy(a_canonical, claude, fs::copy_options::recursive);
       },
       keep_c + "  [del] claude-code: " + l + "\n  ✓ removed\n",
       true,
       "1 skill(s) from lockfile; 1 dirs deleted from disk; 0 missing",
       {".agents/skills/pdf/SKILL.md"}},
      {"this program's copies reached through links that lead out of the project",
       [&] {
         // Here pdf itself is a real folder in both places; it is the parent, skills, that is a
         // link out of the project. The stamps match, so only the location of the parent can stop
         // the delete, and the keep line gives that reason instead of a foreign owner.
         fs::create_directories(elsewhere.path() / "skills");
         fs::create_directories(elsewhere.path() / "claude");
         fs::copy(a_canonical, elsewhere.path() / "skills/pdf", fs::copy_options::recursive);
         fs::copy(a_canonical, elsewhere.path() / "claude/pdf", fs::copy_options::recursive);
         fs::create_directories(project_b.path() / ".agents");
         fs::create_directory_symlink(elsewhere.path() / "skills", project_b.path() / ".agents/skills");
         fs::create_directories(project_b.path() / ".claude");
         fs::create_directory_symlink(elsewhere.path() / "claude", project_b.path() / ".claude/skills");
       },
       "  [keep] canonical 的上级目录是指向安装根目录 " + project_b.str() + " 之外的符号链接，保留: " + c + "\n" +
           "  [keep] claude-code 的上级目录是指向安装根目录 " + project_b.str() + " 之外的符号链接，保留: " + l + "\n" +
           entry_stays,
       false,
       "0 skill(s) from lockfile; 0 dirs deleted from disk; 0 missing",
       {".agents/skills/pdf/SKILL.md", ".agents/skills/pdf/notes.txt", ".claude/skills/pdf/SKILL.md"}},
      {"nothing of the skill here",
       [] {},
       "  [skip] canonical 不存在: " + c + "\n  [skip] claude-code 不存在: " + l + "\n  ✓ removed\n",
       true,
       "1 skill(s) from lockfile; 0 dirs deleted from disk; 2 missing",
       {}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    // remove_all deletes a link and not what it leads to, so emptying b leaves project a and the
    // outside folder whole even after the cases that link there.
    for (const auto& e : fs::directory_iterator(project_b.path())) fs::remove_all(e.path());
    home.write(".agents/.skill-lock.json", installed_lock);
    cs.setup();
    std::vector<std::optional<std::string>> before;
    // Read after the setup and before the command, in the order of kept, so that index i below
    // pairs the same file.
    for (const auto& k : cs.kept) before.push_back(project_b.read(k));

    auto r = run({"skill", "remove", "pdf", "--dir", project_b.str()});
    ASSERT_EQ(r.exit, 0) << r.err;
    // The whole output is compared and not a fragment, so an extra line, a missing one or a change
    // of order fails. The summary text is completed by the closing words, as in 1 missing dirs
    // skipped.
    EXPECT_EQ(r.out, "📂 base:    " + project_b.str() + "\n📋 targets: 1 skill(s) to remove\n\n── pdf ──\n" + cs.lines +
                         "\n🎉 removed " + cs.summary + " dirs skipped\n");
    // Compares two truths: the lock text is unchanged exactly when the entry was meant to stay.
    EXPECT_EQ(lock_text() == installed_lock, !cs.entry_removed) << lock_text();
    for (std::size_t i = 0; i < cs.kept.size(); ++i) {
      // Two absent files would compare equal below, so a wrong path in kept would pass unnoticed
      // without this check.
      EXPECT_TRUE(before[i]) << cs.kept[i];
      EXPECT_EQ(project_b.read(cs.kept[i]), before[i]) << cs.kept[i];
    }
    EXPECT_EQ(project_a.read(".agents/skills/pdf/SKILL.md"), a_skill_md) << "the installation elsewhere stays";
    EXPECT_TRUE(fs::is_symlink(project_a.path() / ".claude/skills/pdf"));
  }
}

// Seeded layouts of project b, where the entry's skill was installed in
// project a: remove takes exactly this program's folders there (a copy of
// its install, links to such a copy or to where one would be), keeps every
// other thing byte for byte, and keeps the entry when b holds only others'.
TEST_F(SkillOwnership, OverGeneratedProjectsRemoveTakesOnlyThisProgramsFolders) {
  serve_install();
  // Four agents are installed but only three agent folders are listed below: cursor has none in
  // the list. Leave the agents and the folders in step, since the oracle knows only the listed
  // places.
  ASSERT_EQ(install_into(project_a, "claude-code,cursor,augment,bob").exit, 0);
  const std::string installed_lock = lock_text();
  const fs::path a_canonical = project_a.path() / ".agents/skills/pdf";
  const fs::path canonical = project_b.path() / ".agents/skills/pdf";
  const std::vector<std::string> agent_dirs = {".claude/skills/pdf", ".augment/skills/pdf", ".bob/skills/pdf"};
  // The order matters. The canonical place draws from the first six values, Nothing to
  // StampedElsewhere, and the agent places from all ten. The last four are kinds of link that only
  // make sense for an agent, such as a link to the canonical place; a new value put among the
  // first six would shift both draws.
  enum {
    Nothing,
    HandMade,
    OurCopy,
    AFile,
    LinkToTheUsers,
    StampedElsewhere,
    LinkToCanonical,
    LinkToA,
    Dangling,
    RelativeLinkToCanonical
  };
  // Puts one kind of thing at a place. The parent folders are made even for Nothing, so an empty
  // skills folder may remain; it is in the snapshot taken before the run and must survive it. The
  // write helper is given paths below b, hence the conversions to relative ones.
  auto put = [&](const fs::path& at, int what) {
    fs::create_directories(at.parent_path());
    switch (what) {
      case HandMade: project_b.write(fs::relative(at / "SKILL.md", project_b.path()), kHandMade); break;
      case OurCopy: fs::copy(a_canonical, at, fs::copy_options::recursive); break;
      case AFile: project_b.write(fs::relative(at, project_b.path()), "a file"); break;
      // Leads to the mine folder, which the loop writes before any place is filled.
      case LinkToTheUsers: fs::create_directory_symlink(project_b.path() / "mine", at); break;
      case StampedElsewhere:
        project_b.write(fs::relative(at / "SKILL.md", project_b.path()), stamped_by("x/y/z", "skills/pdf/SKILL.md"));
        break;
      case LinkToCanonical: fs::create_directory_symlink(canonical, at); break;
      case LinkToA: fs::create_directory_symlink(a_canonical, at); break;
      // Nothing ever creates gone, so the link leads nowhere. Since it does not point at the
      // canonical place, the oracle counts it as foreign and it has to be kept.
      case Dangling: fs::create_directory_symlink(project_b.path() / "gone", at); break;
      // Works for every agent folder in the list because each lies at the same depth below the
      // project, two steps under it.
      case RelativeLinkToCanonical: fs::create_directory_symlink("../../.agents/skills/pdf", at); break;
    }
  };
  // The standard fixes the output of this generator for a given seed, so the iteration number in a
  // failure message leads to the same layout again.
  std::mt19937 gen(7311);
  int entries_kept = 0, entries_removed = 0;
  for (int i = 0; i < 120; ++i) {
    const int c = static_cast<int>(gen() % 6);
    std::vector<int> agents;
    for (std::size_t k = 0; k < agent_dirs.size(); ++k) agents.push_back(static_cast<int>(gen() % 10));
    SCOPED_TRACE(::testing::Message() << "iteration " << i << ": canonical " << c << ", agents "
                                      << ::testing::PrintToString(agents));
    for (const auto& e : fs::directory_iterator(project_b.path())) fs::remove_all(e.path());
    home.write(".agents/.skill-lock.json", installed_lock);
    project_b.write("mine/SKILL.md", kHandMade);
    put(canonical, c);
    // The oracle: whose each place is.
    const bool canonical_foreign = c != Nothing && c != OurCopy;
    // Holds snapshot keys, in which project b appears under the prefix b/.
    std::vector<std::string> ours;
    std::size_t foreign = canonical_foreign ? 1 : 0;
    if (c == OurCopy) ours.push_back("b/.agents/skills/pdf");
    for (std::size_t k = 0; k < agent_dirs.size(); ++k) {
      put(project_b.path() / agent_dirs[k], agents[k]);
      // A link to the canonical place follows the owner of that place. With canonical Nothing the
      // link hangs but points to where this program's folder would be, so it is ours; with
      // canonical HandMade the same link is foreign.
      const bool link_to_canonical = agents[k] == LinkToCanonical || agents[k] == RelativeLinkToCanonical;
      if (agents[k] == OurCopy || (link_to_canonical && !canonical_foreign)) ours.push_back("b/" + agent_dirs[k]);
      else if (agents[k] != Nothing) ++foreign;
    }
    const Tree before = snapshot();

    auto r = run({"skill", "remove", "pdf", "--dir", project_b.str()});
    ASSERT_EQ(r.exit, 0) << r.err;
    Tree expected = before;
    // Drops each owned place and whatever lies below it from the expected tree. The slash in the
    // prefix test keeps a neighbour whose name merely begins the same way.
    std::erase_if(expected, [&](const auto& kv) {
      return std::any_of(ours.begin(), ours.end(),
                         [&](const std::string& o) { return kv.first == o || kv.first.starts_with(o + "/"); });
    });
    // For canonical HandMade and agents Nothing, OurCopy, Nothing there is one foreign place and
    // one of ours, so the entry goes. Without the copy, ours is empty and the entry stays. With
    // nothing anywhere, foreign is 0 and the entry goes as well.
    const bool entry_stays = foreign > 0 && ours.empty();
    (entry_stays ? entries_kept : entries_removed)++;
    // The rewritten lock text is not predicted here, so the file is taken out of both trees and
    // only the absence of the entry is checked. When the entry stays, the file remains in the
    // comparison and has to be unchanged.
    if (!entry_stays) expected.erase("home/.agents/.skill-lock.json");
    Tree after = snapshot();
    if (!entry_stays) {
      EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos) << r.out;
      after.erase("home/.agents/.skill-lock.json");
    }
    EXPECT_EQ(change_lines(tree_changes(expected, after)), "<none>") << r.out;
  }
  // Without these counters the loop would still pass if the generator never produced one of the
  // two outcomes.
  EXPECT_GT(entries_kept, 0);
  EXPECT_GT(entries_removed, 0);
}

// The update has read its entry and waits in a download while the entry is removed or replaced.
// When it goes on it must look at the lock file again, notice the change, and write neither the
// entry nor the folder.
TEST_F(SkillOwnership, AnUpdateDoesNotWriteBackAnEntryThatWentMeanwhile) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a concurrent remove",
       [&] {
         // A complete remove runs while the update is still waiting. It deletes the folder too, so
         // this case has no SKILL.md before the update goes on, whereas in the other case the
         // folder is still there.
         auto r = run({"skill", "remove", "pdf", "--dir", project_a.str()});
         EXPECT_EQ(r.exit, 0) << r.err;
         EXPECT_NE(r.out.find("  ✓ removed\n"), std::string::npos) << r.out;
       },
       "  ⚠ 'pdf' 已不在 lockfile 中（其间被 remove），不写回，跳过\n"},
      {"another tool takes the name",
       [&] { home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"pdf":{"sourceType":"github"}}})"); },
       "  ⚠ lockfile 中的 'pdf' 已不是 quarn entry（sourceType 不是 \"quarn\"），不写回，跳过\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(project_a.path())) fs::remove_all(e.path());
    // A leftover entry would make the fresh install below be refused as already installed.
    fs::remove(lock_file());
    serve_install();
    ASSERT_EQ(install_into(project_a).exit, 0);
    // The remote SKILL.md changed, so the update has work to do; its download waits.
    serve_update("s9", true);
    HeldRun update(fake, "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", kPdfSkillMd,
                   [this](std::vector<std::string> a) { return run(std::move(a)); },
                   {"skill", "update", "pdf", "--dir", project_a.str(), "--agent", "claude-code,cursor"});
    // If the update never got to its download, the change would not fall in the middle of it and
    // the test would prove nothing.
    ASSERT_TRUE(update.reached());
    c.meanwhile();
    // Taken after the other run's change, so the comparison below is with what that run left, not
    // with the state at the install.
    const std::string lock_meanwhile = lock_text();
    struct stat before {};
    // The inode is recorded because a rewrite with the same bytes would not show in the text.
    const bool had_skill = ::lstat((project_a.path() / ".agents/skills/pdf/SKILL.md").c_str(), &before) == 0;

    auto r = update.finish();
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.err, "错误: 1 个 skill 因其间 lockfile 中的记录有变动而跳过，未更新\n\n");
    // Shows that the skip came after the download, from the second look at the lock file, and not
    // from a check at the start.
    EXPECT_NE(r.out.find("  [download] 2 files / "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.line + "\n🎉 updated 0 skill(s) / 0 files; up-to-date 0; pinned skipped 0\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("✓ updated"), std::string::npos) << r.out;
    EXPECT_EQ(lock_text(), lock_meanwhile) << "the entry is not written back";
    struct stat after {};
    const bool has_skill = ::lstat((project_a.path() / ".agents/skills/pdf/SKILL.md").c_str(), &after) == 0;
    EXPECT_EQ(has_skill, had_skill) << "the folder is not brought back";
    if (had_skill && has_skill) EXPECT_EQ(after.st_ino, before.st_ino) << "nor rewritten";
  }
}

// The entry of a copy install records no base: in another project a real
// folder where the agent's copy would be is that copy only with the entry's
// stamp, and update's --force (which lifts pins and rewrites) takes over
// nothing else.
TEST_F(SkillOwnership, AnUpdateElsewhereReplacesOnlyThisProgramsOwnFolders) {
  const fs::path claude = project_b.path() / ".claude/skills/pdf";
  const fs::path canonical = project_b.path() / ".agents/skills/pdf";
  const std::string hint = "\n\n提示：确认可以覆盖后用 quarnctl skill install --force 重装\n";
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> extra;  // options of the update
    std::string refusal;             // empty: the update goes through
  };
  const std::vector<Case> cases = {
      {"the user's own folder where the copy would be",
       [&] {
         // The second file makes sure that there is something in the folder which an overwrite
         // would lose.
         project_b.write(".claude/skills/pdf/SKILL.md", kHandMade);
         project_b.write(".claude/skills/pdf/mine.txt", "mine");
       },
       {},
       "agent 目录已存在且不是 quarnctl 创建的：" + claude.string() + hint},
      {"a folder stamped for another source where the copy would be",
       [&] { project_b.write(".claude/skills/pdf/SKILL.md", stamped_by("x/y/z", "skills/pdf/SKILL.md")); },
       {},
       "agent 目录已存在且不是 quarnctl 创建的：" + claude.string() + hint},
      {"forced: the user's own folder where the copy would be",
       [&] { project_b.write(".claude/skills/pdf/mine.txt", "mine"); },
       {"--force"},
       "agent 目录已存在且不是 quarnctl 创建的：" + claude.string() + hint},
      {"forced: the user's own skill folder",
       [&] {
         project_b.write(".agents/skills/pdf/SKILL.md", kHandMade);
         project_b.write(".agents/skills/pdf/mine.txt", "mine");
       },
       {"--force"},
       "skill 目录已存在且不是 quarnctl 创建的：" + canonical.string() + hint},
      {"this program's copy",
       [&] {
         // The source is a real folder and not a link, because the install into a was made with
         // --copy. It carries the entry's stamp, so the update may replace it without --force.
         fs::create_directories(claude.parent_path());
         fs::copy(project_a.path() / ".claude/skills/pdf", claude, fs::copy_options::recursive);
       },
       {},
       ""},
      {"forced: this program's copy and skill folder",
       [&] {
         fs::create_directories(claude.parent_path());
         fs::copy(project_a.path() / ".claude/skills/pdf", claude, fs::copy_options::recursive);
         fs::create_directories(canonical.parent_path());
         fs::copy(project_a.path() / ".agents/skills/pdf", canonical, fs::copy_options::recursive);
       },
       {"--force"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (TempDir* d : {&project_a, &project_b})
      for (const auto& e : fs::directory_iterator(d->path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    serve_install();
    // Copy mode puts a real, stamped folder at the agent's place in a, which the last two setups
    // copy from there.
    ASSERT_EQ(
        run({"skill", "install", "o/g/r", "pdf", "--copy", "--dir", project_a.str(), "--agent", "claude-code"}).exit,
        0);
    // After the install, since some setups copy from project a, and before the snapshot, so that
    // what they write is not counted as a change by the update.
    c.setup();
    serve_update("s9");
    const Tree before = snapshot();
    std::vector<std::string> args = {"skill", "update", "pdf", "--dir", project_b.str(), "--agent", "claude-code"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());

    auto r = run(args);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.exit, 0) << r.err;
      // The entry was a copy install in a, yet the update in b leaves a link at the agent's place,
      // which shows that the old copy was really replaced.
      EXPECT_TRUE(fs::is_symlink(claude)) << "this program's copy gives way to the link";
      EXPECT_NE(lock_text().find("\"sha\": \"s9\""), std::string::npos) << lock_text();
      // The checks after this are for refusals only.
      continue;
    }
    EXPECT_EQ(r.exit, 1) << r.out;
    EXPECT_EQ(r.err, "错误: " + c.refusal + "\n");
    EXPECT_EQ(change_lines(tree_changes(before, snapshot())), "<none>") << "refused before anything changed";
  }
}

// A tool's skills folder that is a link to the canonical skills folder (or
// the other way round) holds the canonical folder itself: install leaves it
// so, and remove counts it once.
TEST_F(SkillOwnership, AnAgentsSkillsFolderLinkedToTheCanonicalOneIsThatFolder) {
  const fs::path canonical = project_b.path() / ".agents/skills/pdf";
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* link;  // the user's link, below b
  };
  const std::vector<Case> cases = {
      {"the agent's folder links to the canonical one",
       [&] {
         // With this link, .claude/skills/pdf and .agents/skills/pdf are one folder under two
         // names. Unlike the links that lead out of the project in the remove test, this one stays
         // inside it.
         fs::create_directories(project_b.path() / ".agents/skills");
         fs::create_directories(project_b.path() / ".claude");
         fs::create_directory_symlink("../.agents/skills", project_b.path() / ".claude/skills");
       },
       ".claude/skills"},
      {"the canonical folder links to the agent's",
       [&] {
         fs::create_directories(project_b.path() / ".claude/skills");
         fs::create_directories(project_b.path() / ".agents");
         fs::create_directory_symlink("../.claude/skills", project_b.path() / ".agents/skills");
       },
       ".agents/skills"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(project_b.path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    c.setup();
    serve_install();
    auto r = install_into(project_b, "claude-code");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(project_b.read(".agents/skills/pdf/notes.txt"), "notes");
    EXPECT_TRUE(fs::is_symlink(project_b.path() / c.link)) << "the user's link stays";
    // Placing the agent's link as usual would put a link named pdf into the very folder that holds
    // the real pdf, pointing at its own path.
    EXPECT_FALSE(fs::is_symlink(canonical)) << "no link of the folder to itself";
    EXPECT_NE(lock_text().find("\"pdf\""), std::string::npos);

    auto rm = run({"skill", "remove", "pdf", "--dir", project_b.str()});
    ASSERT_EQ(rm.exit, 0) << rm.err;
    // There is no line for claude-code at all, neither deleted nor missing: the folder under both
    // names is one deletion.
    EXPECT_EQ(rm.out, "📂 base:    " + project_b.str() + "\n📋 targets: 1 skill(s) to remove\n\n── pdf ──\n" +
                          "  [del] canonical: " + canonical.string() + "\n  ✓ removed\n" +
                          "\n🎉 removed 1 skill(s) from lockfile; 1 dirs deleted from disk; 0 missing dirs skipped\n");
    EXPECT_FALSE(fs::exists(canonical));
  }
}

// A remote skill folder that lost its SKILL.md would be installed with no
// stamp, and this program could then neither update nor remove its own
// folder: the update passes it over and the install stays as it is.
TEST_F(SkillOwnership, AnUpdateWhoseRemoteLostItsSkillFileLeavesTheInstallAsItIs) {
  // Tried with --force as well, since forcing rewrites folders and could otherwise put an
  // unstamped one in place.
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "plain");
    for (const auto& e : fs::directory_iterator(project_a.path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    serve_install();
    ASSERT_EQ(install_into(project_a, "claude-code").exit, 0);
    // Replaces the listing of the skill folder with one that holds notes.txt alone.
    fake.on(
        "GET", "/o/g/r/-/git/contents/skills/pdf",
        Reply{.body = R"({"entries":[{"name":"notes.txt","path":"skills/pdf/notes.txt","type":"blob","sha":"n2"}]})"});
    const Tree before = snapshot();
    std::vector<std::string> args = {"skill", "update", "pdf", "--dir", project_a.str(), "--agent", "claude-code"};
    if (force) args.push_back("--force");

    auto r = run(args);
    ASSERT_EQ(r.exit, 0) << r.err;
    // The exit code is 0 and the skill is counted neither as updated nor as up to date; the
    // warning line is the only sign of it.
    EXPECT_NE(
        r.out.find("  ⚠ 远端目录 'skills/pdf/' 缺 SKILL.md，跳过\n\n🎉 updated 0 skill(s) / 0 files; up-to-date 0; "
                   "pinned skipped 0\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(change_lines(tree_changes(before, snapshot())), "<none>");
    auto rm = run({"skill", "remove", "pdf", "--dir", project_a.str()});
    ASSERT_EQ(rm.exit, 0) << rm.err;
    EXPECT_NE(rm.out.find("  [del] canonical: "), std::string::npos) << rm.out;
    EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos) << "the skill is still this program's to remove";
  }
}

}  // namespace
}  // namespace quarn::test
