// The skill commands in-process against a fake platform serving a skills
// repository; installs go into a temporary folder, the lock file into HOME.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../handler_harness.h"
#include "json/value.h"
#include "json/writer.h"
#include "skill_fixture.h"
#include "skills/installer.h"
#include "skills/source.h"
#include "support/hostile_text.h"
#include "util/folder_swap.h"
#include "util/sha256.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Drives the skill commands install, list, update, remove, preview and init through run, with
// canned replies standing for the platform, and checks the exit code, the printed text, the files
// and the lock file. The Skill fixture serves a repository with one installable skill, and a test
// that needs something else registers a route again over the default. Installs land in dest, while
// the lock file lies under home and is shared with entries of other tools, so many tests check
// that it stays unchanged after a failure. Some hold one run at a download so that another write
// lands between its reading and its writing of the lock file.
const std::string kSkillMd = "---\nname: pdf\ndescription: d\n---\n# PDF\n";
// The length is given because the text contains a zero byte, at which the plain constructor would
// stop: 7f, three letters, ff, fe, 00 and 01 make 8. The literal is split after 7f because the E
// that follows is a hex digit and would be read as part of the escape.
const std::string kBinary = std::string(
    "\x7f"
    "ELF\xff\xfe\0\x01",
    8);

// Base of the tests here. The constructor readies the routes, so a test can start with a command
// at once; helpers cover the usual install and the reading of the lock file.
class Skill : public HandlerTest {
 protected:
  Skill() {
    // Turns off the pause between install retries, which would otherwise slow the tests that make
    // an install fail.
    util::seams::set_wait(util::Wait::InstallRetry, util::seams::no_wait);
    serve_repository();
  }

  // The repository: one skill pdf (SKILL.md and scripts/tool.bin) at v1,
  // served to every test; many send some of its requests or none.
  void serve_repository() {
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"}).optional();
    // Only pdf may be offered as a skill. The underscore folder and the plain file are there to be
    // left out, which the list of choices in the unknown skill test confirms.
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"},)"
                          R"({"name":"_wip","path":"skills/_wip","type":"tree"},)"
                          R"({"name":"README.md","path":"skills/README.md","type":"blob"}]})"})
        .optional();
    // Two of these entries must not be installed: the dot file and the link. They have no raw
    // route, and the expected count is 2 files, SKILL.md and the one in scripts. The listing sha
    // s1 is what the lock file records later.
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"scripts","path":"skills/pdf/scripts","type":"tree"},)"
                          R"({"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":"s1"},)"
                          R"({"name":".env","path":"skills/pdf/.env","type":"blob"},)"
                          R"({"name":"l","path":"skills/pdf/l","type":"link"}]})"})
        .optional();
    // A subfolder has its own listing, so finding the second file takes a further request.
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf/scripts",
            Reply{
                .body =
                    R"({"entries":[{"name":"tool.bin","path":"skills/pdf/scripts/tool.bin","type":"blob","sha":"s2"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/scripts/tool.bin",
            Reply{.body = kBinary, .content_type = "application/octet-stream"})
        .optional();
  }
  // An empty install folder and no lock file, the routes as at the start.
  void start_afresh() {
    // Removes what is inside but keeps dest itself, whose path is already part of the arguments
    // prepared by the tests.
    for (const auto& e : fs::directory_iterator(dest.path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    // Registers the default routes again, so a reply that an earlier case replaced does not carry
    // over.
    serve_repository();
  }

  // Installs for claude-code and cursor, with further options at the end. Of the two, only
  // claude-code gets a folder of its own in the results checked below.
  HandlerResult install(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code,cursor"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }
  // An absent file gives a fixed text instead of an empty optional, so searches and comparisons in
  // the tests need no special case.
  std::string lock_text() const { return home.read(".agents/.skill-lock.json").value_or("<none>"); }
  fs::path lock_file() const { return home.path() / ".agents/.skill-lock.json"; }
  // The remote SKILL.md changes its listing sha, so an update has work to do.
  void change_remote_sha() {
    // Moves the sha from s1 to s9. The new listing also leaves out the scripts folder, so an
    // update after this sees a skill of one file.
    fake.on(
        "GET", "/o/g/r/-/git/contents/skills/pdf",
        Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":"s9"}]})"});
  }

  TempDir dest;
};

TEST_F(Skill, InstallFetchesStampsWritesAndRecords) {
  auto r = install();
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string host = skills::default_skill_host();
  // The download figure is the size as served, 8 of it for the binary, and does not include the
  // stamp that is added afterwards.
  EXPECT_EQ(r.out, "📦 source: o/g/r (host=" + host +
                       ", repo=o/g/r)\n🔖 ref:    v1\n"
                       "🎯 targets: 1 skill(s) - pdf\n🤖 agents: 2 (claude-code, cursor)\n📂 base:   " +
                       dest.str() + "\n\n── pdf ──\n  [discover] 2 files\n  [download] " +
                       std::to_string(kSkillMd.size() + 8) + " bytes\n  [install]  " +
                       (dest.path() / ".agents/skills/pdf").string() +
                       " → 2 agent dirs\n  ✓ installed\n\n🎉 installed 1 skill(s) / 2 files total to 2 agent(s)\n");
  EXPECT_EQ(*dest.read(".agents/skills/pdf/scripts/tool.bin"), kBinary) << "bytes kept as served";
  const std::string stamped = *dest.read(".agents/skills/pdf/SKILL.md");
  // The stamp goes into the front matter as a metadata block just before its closing line; the
  // body after it is untouched. Remove and update later recognise the folder by it.
  EXPECT_EQ(stamped, "---\nname: pdf\ndescription: d\nmetadata:\n  quarn-host: " + host +
                         "\n  quarn-repo: o/g/r\n  quarn-ref: v1\n  quarn-path: skills/pdf/SKILL.md\n---\n# PDF\n");
  EXPECT_TRUE(fs::is_symlink(dest.path() / ".claude/skills/pdf"));
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf/.env"));

  const std::string lock = lock_text();
  EXPECT_TRUE(lock.starts_with("{\n  \"version\": 3,\n  \"skills\": {\n    \"pdf\": {\n      \"files\": [\n")) << lock;
  // The sha is the one from the server's listing, while the size is that of the stamped file on
  // disk. The two describe different bytes, so the recorded sha cannot be checked against the
  // local file.
  EXPECT_NE(lock.find("\"path\": \"SKILL.md\",\n          \"sha\": \"s1\",\n          \"size\": " +
                      std::to_string(stamped.size())),
            std::string::npos)
      << lock;
  EXPECT_NE(lock.find("\"installedAgents\": [\n        \"claude-code\",\n        \"cursor\"\n      ]"),
            std::string::npos);
  EXPECT_NE(lock.find("\"sourceUrl\": \"https://" + host + "/o/g/r.git\""), std::string::npos);
  // Without --pin the member is left out altogether, not written as empty.
  EXPECT_EQ(lock.find("pinnedRef"), std::string::npos);
  EXPECT_TRUE(lock.ends_with("}")) << "no newline after the closing brace";

  // A second install is refused; --force replaces it.
  auto again = install();
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("skill 'pdf' 已安装（lockfile 已有记录）"), std::string::npos) << again.err;
  EXPECT_EQ(install({"--force"}).exit, 0);
}

TEST_F(Skill, PinFetchesTheRefItRecords) {
  // Only the raw files of v0 are added. The two versions differ in tool.bin, but the test below
  // looks at the requests themselves, because the default v1 routes would answer too.
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/scripts/tool.bin", Reply{.body = "x", .content_type = "text/plain"});
  auto r = install({"--pin", "v0"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Checks the listings as well as the files: target includes the query, which is where a listing
  // request can carry the ref.
  for (const auto& q : fake.requests())
    if (q.path.find("/git/") != std::string::npos) EXPECT_NE(q.target.find("v0"), std::string::npos) << q.target;
  EXPECT_NE(lock_text().find("\"pinnedRef\": \"v0\""), std::string::npos);
  EXPECT_NE(lock_text().find("\"ref\": \"v0\""), std::string::npos);
  EXPECT_NE(dest.read(".agents/skills/pdf/SKILL.md")->find("quarn-pinned: v0"), std::string::npos);

  // Refused for the mismatch itself, not for the skill already installed.
  auto mismatch = run({"skill", "install", "o/g/r@v2", "--pin", "v0", "--dir", dest.str(), "--agent", "cursor"});
  EXPECT_EQ(mismatch.exit, 1);
  EXPECT_NE(mismatch.err.find("--pin v0 与 source 中的 @v2 不一致"), std::string::npos) << mismatch.err;
}

TEST_F(Skill, AFailingSkillLeavesDiskAndLockInAgreement) {
  // The second file cannot be fetched: nothing of the skill stays behind.
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/scripts/tool.bin", Reply{.status = 404, .body = "gone"});
  auto r = install();
  EXPECT_EQ(r.exit, 1);
  // The message names both the file and the ref. SKILL.md could be fetched, so the checks after
  // this show that one good file does not leave a partial folder or an entry behind.
  EXPECT_NE(r.err.find("get_raw_text 'skills/pdf/scripts/tool.bin' 失败（ref=v1）"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf"));
  EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos);
}

TEST_F(Skill, UnknownSkillNamesTheChoices) {
  auto r = run({"skill", "install", "o/g/r", "nope", "--dir", dest.str(), "--agent", "cursor"});
  EXPECT_EQ(r.exit, 1);
  // The choices come from the served listing, filtered: neither _wip nor README.md is named.
  EXPECT_EQ(r.err, "错误: skill 'nope' 在仓库 o/g/r 的 skills/ 下不存在\n\n可选: pdf\n\n");
}

TEST_F(Skill, ListUpdateAndRemove) {
  ASSERT_EQ(install().exit, 0);
  auto list = run({"skill", "list"});
  EXPECT_EQ(list.out,
            "1 quarn skill(s) installed:\n\nSKILL                    SOURCE                           REF        "
            "AGENTS\n-----                    ------                           ---        ------\n"
            "pdf                      quarn:o/g/r                      v1         claude-code,cursor\n\n"
            "（lockfile: " +
                (home.path() / ".agents/.skill-lock.json").string() + "）\n");
  auto json = run({"skill", "list", "--json"});
  EXPECT_TRUE(json.out.starts_with("[\n  {\n    \"entry\": {")) << json.out;

  const std::string before = lock_text();
  // The listing still has the shas recorded at the install, so there is nothing to do, and the
  // lock text must not change either, not even its update time.
  auto same = run({"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code,cursor"});
  ASSERT_EQ(same.exit, 0) << same.err;
  EXPECT_NE(same.out.find("  ✓ up-to-date (no changes)\n"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("🎉 updated 0 skill(s) / 0 files; up-to-date 1; pinned skipped 0\n"), std::string::npos);
  EXPECT_EQ(lock_text(), before);

  // Naming no skill is an error and does not mean all of them.
  auto none = run({"skill", "update"});
  EXPECT_EQ(none.exit, 1);

  auto rm = run({"skill", "remove", "pdf", "--dir", dest.str()});
  ASSERT_EQ(rm.exit, 0) << rm.err;
  EXPECT_NE(rm.out.find("  [del] claude-code: " + (dest.path() / ".claude/skills/pdf").string()), std::string::npos)
      << rm.out;
  // Two dirs for two agents plus the canonical folder: the folder itself and the claude-code link.
  // Cursor adds neither a deletion nor a missing one.
  EXPECT_NE(rm.out.find("🎉 removed 1 skill(s) from lockfile; 2 dirs deleted from disk; 0 missing dirs skipped"),
            std::string::npos)
      << rm.out;
  EXPECT_FALSE(fs::exists(dest.path() / ".agents/skills/pdf"));
  EXPECT_EQ(run({"skill", "list"}).out,
            "（无已安装 quarn skill；lockfile: " + (home.path() / ".agents/.skill-lock.json").string() + "）\n");
}

// The lock file is shared with other tools and the refs in it, like the
// server's, are outside text: on a terminal each status line that shows one
// stays one line, with no control of its own, over generated refs.
TEST_F(Skill, StatusLinesShowOutsideRefsOnOneLineEach) {
  ASSERT_EQ(install().exit, 0);
  const std::string installed = lock_text();
  const std::string recorded = "\"ref\": \"v1\"";
  // The recorded text has to be there, as the replacement below takes its position without
  // checking.
  ASSERT_NE(installed.find(recorded), std::string::npos) << installed;
  HostileText gen(2718);
  for (int seed = 0; seed < 60; ++seed) {
    const std::string ref = gen.next_utf8(6);
    SCOPED_TRACE(util::debug_quote(ref));
    std::string lock = installed;
    // The generated ref is written as a JSON string, so whatever characters it holds, the lock
    // file stays valid and the command gets the ref back as text. Starting from the saved copy
    // keeps the seeds independent of each other.
    lock.replace(lock.find(recorded), recorded.size(), "\"ref\": " + json::write_compact(json::Value(ref)));
    home.write(".agents/.skill-lock.json", lock);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code"},
          std::vector<std::string>{"skill", "list"}}) {
      // Run as on a terminal, where control characters in a ref could act on the display.
      auto r = run(args, {.terminal = true});
      ASSERT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(foreign_control(r.out, {}), "") << util::debug_quote(r.out);
      const auto lines = lines_of(r.out);
      // The line after the ref must be the download line. If a line break in the ref got through,
      // its remainder would stand between the two.
      if (args[1] == "update") {
        auto at =
            std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("  [ref]"); });
        ASSERT_NE(at, lines.end()) << r.out;
        ASSERT_NE(at + 1, lines.end());
        EXPECT_TRUE(at[1].starts_with("  [download]")) << r.out;
      } else {
        // The seven are the count, a blank line, the heading, the rule below it, the one skill,
        // another blank line and the lock file path. A ref that broke its line would make it
        // eight.
        EXPECT_EQ(lines.size(), 7u) << r.out;
      }
    }
  }
}

TEST_F(Skill, RemoveChecksEveryNameFirstAndLeavesOtherToolsAlone) {
  ASSERT_EQ(install().exit, 0);
  std::string lock = lock_text();
  // The searched text is 11 characters long, so the insertion lands right behind the opening brace
  // and the foreign entry comes first, followed by its comma.
  lock.insert(lock.find("\"skills\": {") + 11, "\n    \"theirs\": {\"sourceType\": \"github\"},");
  home.write(".agents/.skill-lock.json", lock);
  // The valid name comes first on purpose: a remove that worked through the names one by one would
  // have deleted pdf before it met nope.
  auto missing = run({"skill", "remove", "pdf", "nope", "--dir", dest.str()});
  EXPECT_EQ(missing.exit, 1);
  // Only this program's skills are suggested; the foreign entry is not among them.
  EXPECT_EQ(missing.err, "错误: skill 'nope' 不在 lockfile 中\n\n可选 (quarn): pdf\n\n");
  EXPECT_TRUE(fs::exists(dest.path() / ".agents/skills/pdf")) << "nothing deleted before every name was checked";
  auto foreign = run({"skill", "rm", "theirs", "--dir", dest.str()});
  EXPECT_EQ(foreign.exit, 1);
  EXPECT_NE(foreign.err.find("的 sourceType 不是 \"quarn\""), std::string::npos);
  ASSERT_EQ(run({"skill", "rm", "pdf", "--dir", dest.str()}).exit, 0);
  // The file was written again by the remove, so the foreign entry has new indentation but the
  // same content.
  EXPECT_NE(lock_text().find("\"theirs\": {\n      \"sourceType\": \"github\"\n    }"), std::string::npos)
      << lock_text();
}

TEST_F(Skill, PreviewPrintsOnlyTheFileOnStandardOutput) {
  auto r = run({"skill", "preview", "o/g/r", "pdf"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Exactly the bytes as served, with no stamp. The headings go to standard error, so the output
  // can be redirected into a file.
  EXPECT_EQ(r.out, kSkillMd);
  EXPECT_NE(r.err.find("📄 path:   skills/pdf/SKILL.md\n"), std::string::npos);
  EXPECT_NE(r.err.find("─── SKILL.md (" + std::to_string(kSkillMd.size()) + " bytes) ───\n\n"), std::string::npos);
}

TEST_F(Skill, InitWritesTheTemplateOnce) {
  TempDir parent;
  // The folder does not exist yet; init has to create it, and it takes the skill's name from the
  // last part of the path.
  auto dir = parent.path() / "my-skill";
  auto r = run({"skill", "init", "--dir", dir.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto text = parent.read("my-skill/SKILL.md");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("---\nname: my-skill\n")) << *text;
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 71);
  // The template byte for byte, every comment of it included: its size and digest.
  EXPECT_EQ(text->size(), 1870u);
  // Size and digest belong to the template with my-skill filled in, so a change to the template or
  // to the folder name here means new values for both.
  EXPECT_EQ(util::sha256_hex(*text), "00c49a9af667a3ffa5a13a9e70d857daa2ed066a98087ade1652a90ff95acd3c");
  EXPECT_EQ(text->find("${NAME}"), std::string::npos);
  EXPECT_EQ(r.out.rfind("✓ 已创建 SKILL.md（", 0), 0u);
  // The first file would be overwritten by a second init, so it is refused unless forced.
  auto again = run({"skill", "init", "--dir", dir.string()});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("SKILL.md 已存在："), std::string::npos);
  EXPECT_EQ(run({"skill", "init", "--dir", dir.string(), "--force"}).exit, 0);
}

TEST_F(Skill, AgentAndAllAgentsConflict) {
  for (const char* sub : {"install", "update"}) {
    std::vector<std::string> args{"skill", sub};
    // Update needs no source here, as the conflict is reported before anything else is asked for;
    // install gets one so that its missing source is not the error.
    if (std::string(sub) == "install") args.push_back("o/g/r");
    args.insert(args.end(), {"--agent", "a", "--all-agents"});
    auto r = run(args);
    // Exit code 2 marks a misuse of the arguments, unlike the 1 of a command that was understood
    // but failed.
    EXPECT_EQ(r.exit, 2) << sub;
    EXPECT_EQ(r.err.rfind("error: the argument '--agent <LIST>' cannot be used with '--all-agents'\n", 0), 0u) << r.err;
  }
}

// The bytes and the inode of a file: a rewrite with the same text still shows.
struct FileState {
  // Two absent files compare equal. That is wanted for a lock file that must not appear, but a
  // test that means an existing file has to check this member too.
  bool exists = false;
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FileState.
// Without it a failed comparison would not show readable values.
void PrintTo(const FileState& s, std::ostream* os) {
  if (!s.exists) *os << "<absent>";
  else *os << "inode " << s.inode << ", " << ::testing::PrintToString(s.bytes);
}

FileState state_of(const fs::path& p) {
  struct stat st {};
  // For a link the inode is that of the link itself, while the stream below follows it and reads
  // the target's bytes.
  if (::lstat(p.c_str(), &st) != 0) return {};
  std::ifstream in(p, std::ios::binary);
  return {true, st.st_ino, std::string(std::istreambuf_iterator<char>(in), {})};
}

// For each layout the command has to fail with the given message and leave the listed files with
// the same inode and bytes. Where a retry is given, it is run afterwards, so the way out the
// message suggests is shown to work.
TEST_F(Skill, ARefusedCommandChangesNothingOnDiskNorInTheLockFile) {
  // Both lie outside dest and are not emptied between the cases.
  TempDir dotfiles, elsewhere;
  const std::string hand_made = "---\nname: pdf\ndescription: the user's own\n---\nmine\n";
  // Yields the user's file inside the agent's folder, not the folder.
  const auto claude_dir = [&] { return dest.path() / ".claude/skills/pdf/mine.txt"; };
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> args;
    // Searched for as a part of the error text, so several cases give only its beginning.
    std::string refusal;
    std::vector<fs::path> kept;      // files that must stay as they were
    std::vector<std::string> retry;  // the retry the refusal suggests, when there is one
  };
  const std::vector<Case> cases = {
      {"update with a folder of the user's own where a link would go",
       [&] {
         // Installed for cursor alone, so that no claude-code link takes the place where the
         // user's folder is about to be. An ASSERT in here leaves only the lambda; the case itself
         // would go on.
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "cursor"}).exit, 0);
         dest.write(".claude/skills/pdf/mine.txt", "mine");
         // Without a change on the remote the update would end as up to date and never get to the
         // refusal.
         change_remote_sha();
       },
       {"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code"},
       "agent 目录已存在且不是 quarnctl 创建的：" + (dest.path() / ".claude/skills/pdf").string() +
           "\n\n提示：确认可以覆盖后用 quarnctl skill install --force 重装\n",
       {dest.path() / ".agents/skills/pdf/SKILL.md", claude_dir()},
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code", "--force"}},
      {"install over a skill folder of the user's own, with no entry in the lock file",
       [&] { dest.write(".agents/skills/pdf/SKILL.md", hand_made); },
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code"},
       "错误: skill 目录已存在且不是 quarnctl 创建的：" + (dest.path() / ".agents/skills/pdf").string() +
           "\n\n提示：确认可以覆盖后用 --force 重试\n",
       {dest.path() / ".agents/skills/pdf/SKILL.md"},
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code", "--force"}},
      {"update where the skill folder is the user's own and the entry's install is elsewhere",
       [&] {
         // This gives the lock file its entry for pdf while dest stays empty. The entry then
         // speaks for the folder in elsewhere, not for the hand-made one in dest.
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", elsewhere.str(), "--agent", "cursor"}).exit, 0);
         dest.write(".agents/skills/pdf/SKILL.md", hand_made);
         change_remote_sha();
       },
       {"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code"},
       "skill 目录已存在且不是 quarnctl 创建的：" + (dest.path() / ".agents/skills/pdf").string(),
       {dest.path() / ".agents/skills/pdf/SKILL.md", elsewhere.path() / ".agents/skills/pdf/SKILL.md"},
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code", "--force"}},
      // Update's --force rewrites this program's folders and lifts a pin; it
      // takes over no folder of the user's own.
      {"forced update where the skill folder is the user's own and the entry's install is elsewhere",
       [&] {
         // The folder from the earlier case is still in elsewhere although its entry is gone. It
         // has the stamp, so the install must take it over without --force.
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", elsewhere.str(), "--agent", "cursor"}).exit, 0);
         dest.write(".agents/skills/pdf/SKILL.md", hand_made);
         dest.write(".agents/skills/pdf/mine.txt", "mine");
       },
       {"skill", "update", "pdf", "--force", "--dir", dest.str(), "--agent", "claude-code"},
       "skill 目录已存在且不是 quarnctl 创建的：" + (dest.path() / ".agents/skills/pdf").string() +
           "\n\n提示：确认可以覆盖后用 quarnctl skill install --force 重装\n",
       {dest.path() / ".agents/skills/pdf/SKILL.md", dest.path() / ".agents/skills/pdf/mine.txt"},
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code", "--force"}},
      {"forced update with a folder of the user's own where a link would go",
       [&] {
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "cursor"}).exit, 0);
         // No change on the remote is needed here: a forced update does its work even when the
         // shas agree.
         dest.write(".claude/skills/pdf/mine.txt", "mine");
       },
       {"skill", "update", "pdf", "--force", "--dir", dest.str(), "--agent", "claude-code"},
       "agent 目录已存在且不是 quarnctl 创建的：" + (dest.path() / ".claude/skills/pdf").string(),
       {dest.path() / ".agents/skills/pdf/SKILL.md", claude_dir()},
       {}},
      {"install over files kept by remove --keep-files",
       [&] {
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "cursor"}).exit, 0);
         // Drops the entry but leaves the stamped files. The next install could take those over;
         // it is the user's folder at the agent's place that stops it, and the stamped files must
         // then be left untouched as well.
         ASSERT_EQ(run({"skill", "remove", "pdf", "--dir", dest.str(), "--keep-files"}).exit, 0);
         dest.write(".claude/skills/pdf/mine.txt", "mine");
       },
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code"},
       "agent 目录已存在且不是 quarnctl 创建的",
       {dest.path() / ".agents/skills/pdf/SKILL.md", dest.path() / ".agents/skills/pdf/scripts/tool.bin", claude_dir()},
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code", "--force"}},
      {"forced install where an agent's folder cannot be made",
       [&] {
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "cursor"}).exit, 0);
         // A file named .claude makes it impossible to create .claude/skills. The failure concerns
         // only the second agent, yet the canonical folder, which --force would replace, has to
         // keep its inode.
         dest.write(".claude", "a file where a folder would go");
       },
       {"skill", "install", "o/g/r", "--force", "--dir", dest.str(), "--agent", "cursor,claude-code"},
       "创建父目录失败：" + (dest.path() / ".claude/skills").string(),
       {dest.path() / ".agents/skills/pdf/SKILL.md", dest.path() / ".claude"},
       {}},
      {"install where the skills folder links out of the base",
       [&] {
         // The link makes .agents/skills/pdf in dest the same place as a folder in dotfiles.
         // Writing there would change files outside the base, so the install stops before that.
         dotfiles.write("skills/pdf/own.txt", "the user's");
         fs::create_directories(dest.path() / ".agents");
         fs::create_directory_symlink(dotfiles.path() / "skills", dest.path() / ".agents/skills");
       },
       {"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "claude-code"},
       "其上级目录是指向安装根目录",
       {dotfiles.path() / "skills/pdf/own.txt"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    c.setup();
    std::vector<FileState> before;
    for (const auto& p : c.kept) before.push_back(state_of(p));
    // Taken after the setup, which may have written the file. In the cases without an entry it is
    // absent, and it has to be absent afterwards too.
    const FileState lock_before = state_of(lock_file());

    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_TRUE(before[i].exists) << c.kept[i];
      EXPECT_EQ(state_of(c.kept[i]), before[i]) << c.kept[i];
    }
    EXPECT_EQ(state_of(lock_file()), lock_before) << "the lock file is not written";
    if (!c.retry.empty()) {
      auto again = run(c.retry);
      EXPECT_EQ(again.exit, 0) << again.err;
      // The forced install replaces the user's folder by the link, which the refused command would
      // not do.
      EXPECT_TRUE(fs::is_symlink(dest.path() / ".claude/skills/pdf"));
      EXPECT_NE(lock_text().find("\"pdf\""), std::string::npos);
    }
  }
}

TEST_F(Skill, AFailedCommandLeavesTheLockFileByteForByteAndAWriteKeepsOtherToolsNumbers) {
  // Values that would change if they were read into ordinary numbers and printed again: 1E2 would
  // lose its form, and 18446744073709551616 is one more than 64 unsigned bits can hold. The
  // escaped letter could likewise come back as a plain character.
  const std::string theirs = R"({"sourceType":"github","n":1E2,"big":18446744073709551616,"s":"\u00e9"})";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> setup;
  };
  const std::vector<Case> cases = {
      {"install refused: the name is taken",
       {"skill", "install", "o/g/r", "pdf", "--dir", dest.str(), "--agent", "cursor"},
       [] {}},
      {"remove refused: not this program's entry", {"skill", "remove", "pdf", "--dir", dest.str()}, [] {}},
      {"install failed at a download",
       {"skill", "install", "o/g/r", "pdf", "--force", "--dir", dest.str(), "--agent", "cursor"},
       [&] {
         fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/scripts/tool.bin", Reply{.status = 404, .body = "gone"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    c.setup();
    // Written after start_afresh, which deletes the file. The other tool's entry has the name pdf,
    // so install meets a taken name, remove a foreign entry, and the forced install gets as far as
    // its download.
    home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"pdf":)" + theirs + "}}");
    const FileState before = state_of(lock_file());
    EXPECT_EQ(run(c.args).exit, 1);
    EXPECT_EQ(state_of(lock_file()), before);
  }

  // A write keeps another tool's entry with its numbers and strings as written.
  start_afresh();
  // The second number stands outside the skills, at the top level, where unknown members have to
  // be kept too.
  home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"theirs":)" + theirs + R"(},"seen":1.50})");
  ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", dest.str(), "--agent", "cursor"}).exit, 0);
  const std::string text = lock_text();
  // The members come out sorted by name, big before n, but the values are written exactly as they
  // were read.
  EXPECT_NE(text.find("\"theirs\": {\n      \"big\": 18446744073709551616,\n      \"n\": 1E2,\n      \"s\": "
                      "\"\\u00e9\",\n      \"sourceType\": \"github\"\n    }"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"seen\": 1.50\n}"), std::string::npos) << text;
}

TEST_F(Skill, NamesFromTheLockFileThatWouldLeaveTheirFolderArePassedOver) {
  // An entry of this program's shape whose name climbs out of the skills folder.
  home.write(".agents/.skill-lock.json",
             R"({"version":3,"skills":{"../../victim":{"source":"o/g/r","sourceType":"quarn",)"
             R"("sourceUrl":"https://h/o/g/r.git","host":"h","ref":"v0","skillRoot":"skills/pdf",)"
             R"("skillPath":"skills/pdf/SKILL.md","files":[],"installedAt":"t","updatedAt":"t",)"
             R"("installedAgents":["claude-code"],"installMode":"symlink"}}})");
  // The name is appended to the skills folder, so .agents/skills/../../victim is this folder in
  // dest. A command that used the name as it stands would replace or delete it.
  dest.write("victim/keep.txt", "not a skill");
  const FileState lock_before = state_of(lock_file());
  const std::vector<std::vector<std::string>> commands = {
      {"skill", "update", "--all", "--dir", dest.str(), "--agent", "claude-code"},
      {"skill", "update", "--all", "--force", "--dir", dest.str(), "--agent", "claude-code"},
      {"skill", "remove", "../../victim", "--dir", dest.str()},
      {"skill", "list"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[1]);
    auto r = run(args);
    // The entry is passed over and not treated as an error, so even remove, which names it
    // outright, ends with 0.
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(dest.read("victim/keep.txt").value_or("<gone>"), "not a skill");
    // The heading of a skill is printed when work on it begins, so its absence shows that none
    // did.
    EXPECT_EQ(r.out.find("── ../../victim ──"), std::string::npos) << r.out;
    EXPECT_EQ(state_of(lock_file()), lock_before) << "the entry stays as it is";
  }
}

// A lock file no write can land on is read as empty, but a command that
// would write it fails before its first change: nothing is installed,
// removed or replaced.
TEST_F(Skill, ALockFileWhoseWriteCannotLandIsFoundOutBeforeTheFirstChange) {
  const std::string lock = lock_file().string();
  // The part of the message that is the same for each obstacle; the system's own reason follows
  // it.
  const std::string refusal = "原子重命名 lockfile 失败：" + lock + ": 无法写入文件 " + lock + ": ";
  // The links below are made by hand and need the folder, which no install has created yet.
  fs::create_directories(lock_file().parent_path());
  struct Case {
    const char* what;
    fs::path link_to;
    const char* cause;
  } cases[] = {
      {"a link to itself", lock_file().filename(), "Too many levels of symbolic links"},
      {"a link into a folder that does not exist", home.path() / "gone/lock.json", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(lock_file());
    // In the first case the target is the link's own name, which resolves to itself without end.
    // In the second it lies in a folder that does not exist.
    fs::create_symlink(c.link_to, lock_file());
    auto r = install();
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(refusal + c.cause), std::string::npos) << r.err;
    // The skill could have been fetched and placed without trouble, so an empty dest shows that
    // the lock file was tried before the first file was written.
    EXPECT_TRUE(fs::is_empty(dest.path())) << "nothing of the skill is on disk";
    EXPECT_TRUE(fs::is_symlink(lock_file()));
  }
  // The attempt must not create the folder the link leads into either.
  EXPECT_FALSE(fs::exists(home.path() / "gone"));

  // A file its owner made read-only: remove and update leave the skill as it is.
  fs::remove(lock_file());
  ASSERT_EQ(install().exit, 0);
  // A rename replaces a file without asking for write permission on it; the folder's permission
  // decides. The refusal below therefore depends on the command trying the file itself.
  fs::permissions(lock_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto skill_md = dest.path() / ".agents/skills/pdf/SKILL.md";
  const FileState skill_before = state_of(skill_md), lock_before = state_of(lock_file());
  const std::vector<std::vector<std::string>> commands = {
      {"skill", "remove", "pdf", "--dir", dest.str()},
      {"skill", "update", "pdf", "--force", "--dir", dest.str(), "--agent", "claude-code,cursor"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[1]);
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(refusal + "Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(state_of(skill_md), skill_before);
    EXPECT_TRUE(fs::is_symlink(dest.path() / ".claude/skills/pdf"));
    EXPECT_EQ(state_of(lock_file()), lock_before);
  }
}

// Other tools' writers emit lone surrogate escapes; such an entry stops
// neither list nor remove, and stays as written.
TEST_F(Skill, ALoneSurrogateInAnotherToolsEntryStopsNoCommand) {
  ASSERT_EQ(install().exit, 0);
  std::string lock = lock_text();
  // In a raw literal the backslash stays, so the file holds the escape text. Half of a surrogate
  // pair stands in the name of the entry as well as in a value, since both are read and written
  // again.
  lock.insert(lock.find("\"skills\": {") + 11, R"(
    "js\ud800": {"sourceType": "js", "name": "a\ud800b"},)");
  home.write(".agents/.skill-lock.json", lock);
  auto list = run({"skill", "list"});
  EXPECT_EQ(list.exit, 0) << list.err;
  EXPECT_NE(list.out.find("1 quarn skill(s) installed:"), std::string::npos) << list.out;
  auto rm = run({"skill", "remove", "pdf", "--dir", dest.str()});
  EXPECT_EQ(rm.exit, 0) << rm.err;
  // With pdf gone, the whole file can be compared: both escapes are there as they were, and only
  // the layout and the order of the members are the program's.
  EXPECT_EQ(lock_text(),
            "{\n  \"version\": 3,\n  \"skills\": {\n    \"js\\ud800\": {\n      \"name\": \"a\\ud800b\",\n"
            "      \"sourceType\": \"js\"\n    }\n  }\n}");
}

// A SKILL.md within the bound as served but over it once stamped is refused
// as an oversized download is, before anything is written.
TEST_F(Skill, AStampedSkillFileOverTheFileBoundIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(install().exit, 0);
  const auto skill_md = dest.path() / ".agents/skills/pdf/SKILL.md";
  const FileState skill_before = state_of(skill_md), lock_before = state_of(lock_file());
  // Ten bytes below the bound, 5242870 of 5242880. The repo line of the stamp alone, with its
  // indent and line end, takes 20, so the file passes as served and is too large once stamped.
  const std::string big = kSkillMd + std::string(skills::kMaxFileBytes - kSkillMd.size() - 10, 'x');
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", Reply{.body = big, .content_type = "text/plain"});
  const std::vector<std::vector<std::string>> commands = {
      {"skill", "install", "o/g/r", "--force", "--dir", dest.str(), "--agent", "claude-code,cursor"},
      {"skill", "update", "pdf", "--force", "--dir", dest.str(), "--agent", "claude-code,cursor"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[1]);
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("错误: 文件 'SKILL.md' 大小 "), std::string::npos) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find(" bytes > 上限 5242880 bytes (5 MB)\n\n提示：超大文件可能是图片"), std::string::npos);
    // The same inode shows that the installed file was not even replaced for a moment by another
    // one.
    EXPECT_EQ(state_of(skill_md), skill_before);
    EXPECT_EQ(state_of(lock_file()), lock_before);
  }
}

// The first run waits in its download while something else writes the lock file. It must then add
// its entry to what is there now; writing back what it read at the start would lose the other
// entry.
TEST_F(Skill, ARunThatWritesTheLockFileLateKeepsWhatOthersWroteMeanwhile) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    // Text of the entry that came in meanwhile and has to be there at the end.
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"a second run of this program installs another skill",
       [&] {
         // A whole install runs while the first one waits, into the same folder and the same lock
         // file but for another skill.
         auto r = run({"skill", "install", "o/g/r", "other", "--dir", dest.str(), "--agent", "cursor"});
         EXPECT_EQ(r.exit, 0) << r.err;
       },
       "\"other\": {"},
      {"another tool writes its own entry",
       [&] { home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"theirs":{"sourceType":"github"}}})"); },
       "\"theirs\": {"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_afresh();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"},)"
                          R"({"name":"other","path":"skills/other","type":"tree"}]})"});
    // Only the case whose run meanwhile installs the other skill asks for it.
    fake.on("GET", "/o/g/r/-/git/contents/skills/other",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/other/SKILL.md","type":"blob"}]})"})
        .optional();
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/other/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"})
        .optional();
    HeldRun first(fake, "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", kSkillMd,
                  [this](std::vector<std::string> a) { return run(std::move(a)); },
                  {"skill", "install", "o/g/r", "pdf", "--dir", dest.str(), "--agent", "cursor"});
    ASSERT_TRUE(first.reached());
    c.meanwhile();
    auto r = first.finish();
    // A change to other entries is no conflict, unlike a change to the skill's own entry, so the
    // waiting run ends normally.
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::string lock = lock_text();
    EXPECT_NE(lock.find("\"pdf\": {"), std::string::npos) << lock;
    EXPECT_NE(lock.find(c.kept), std::string::npos) << lock;
  }
}

TEST_F(Skill, AFailedForcedInstallLeavesTheSkillAnEarlierRunInstalled) {
  ASSERT_EQ(install().exit, 0);
  const FileState skill_md = state_of(dest.path() / ".agents/skills/pdf/SKILL.md");
  const FileState lock_before = state_of(lock_file());
  // The new version holds a file x and a file below x/: the second cannot be written.
  fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
          Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":"s7"},)"
                        R"({"name":"x","path":"skills/pdf/x","type":"blob"},)"
                        R"({"name":"d","path":"skills/pdf/d","type":"tree"}]})"});
  // The listing of d names a file below x, not below d. As x is already a file in this version,
  // the folder for y cannot be made, and the install fails with part of the files written.
  fake.on("GET", "/o/g/r/-/git/contents/skills/pdf/d",
          Reply{.body = R"({"entries":[{"name":"y","path":"skills/pdf/x/y","type":"blob"}]})"});
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/x", Reply{.body = "x", .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/x/y", Reply{.body = "y", .content_type = "text/plain"});
  auto r = install({"--force"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("创建子目录失败"), std::string::npos) << r.err;
  // Same inode as before: the old folder is still the one in place, not a copy restored from its
  // content.
  EXPECT_EQ(state_of(dest.path() / ".agents/skills/pdf/SKILL.md"), skill_md);
  EXPECT_EQ(dest.read(".claude/skills/pdf/scripts/tool.bin"), kBinary) << "the link still leads to the skill";
  EXPECT_EQ(state_of(lock_file()), lock_before);
}

// Two forced installs of one skill at once, ordered so that they meet: the
// first waits at its download while the second installs the skill whole.
// The first then finds the entry changed since it read it and passes the
// skill over, saying so; what the second installed stays.
TEST_F(Skill, ForcedInstallsOfOneSkillAtOnceAllLeaveItInstalled) {
  ASSERT_EQ(install().exit, 0);
  std::promise<void> first_waits, second_done;
  // Shared because the reply function holds its own copy of the future, and a plain future cannot
  // be copied.
  std::shared_future<void> go = second_done.get_future().share();
  std::atomic<int> downloads{0};
  fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", [&, go](const RecordedRequest&) {
    // The first download belongs to the first run and is held; later ones are answered at once, or
    // the second run would wait for itself. The install at the top is not counted, as this reply
    // was registered after it.
    if (downloads++ == 0) {
      first_waits.set_value();
      go.wait_for(std::chrono::seconds(600));
    }
    return Reply{.body = kSkillMd, .content_type = "text/plain"};
  });
  HandlerResult first;
  std::thread first_run([&] { first = install({"--force"}); });
  // The first run is let go however this test ends, and always finishes.
  const auto let_go = [&] {
    // This runs twice in a normal test, once by hand and once at the end. The second set_value
    // throws, which is expected and ignored; the join is guarded in the same way.
    try {
      second_done.set_value();
    } catch (const std::future_error&) {}
    if (first_run.joinable()) first_run.join();
  };
  // An ASSERT returns from the test early, and destroying a thread that was not joined ends the
  // whole program. This object is declared after the thread and the promises, so it is destroyed
  // before them.
  struct AtEnd {
    std::function<void()> f;
    ~AtEnd() { f(); }
  } at_end{let_go};
  // The second run may start only when the first has read the lock file and is in its download;
  // otherwise the order the test depends on is not given.
  ASSERT_EQ(first_waits.get_future().wait_for(std::chrono::seconds(600)), std::future_status::ready);

  // A copy, so that what the second run placed shows afterwards.
  auto second = install({"--force", "--copy"});
  EXPECT_EQ(second.exit, 0) << second.err;
  EXPECT_NE(second.out.find("  ✓ installed\n"), std::string::npos) << second.out;
  let_go();

  EXPECT_EQ(first.exit, 1) << first.err;
  // The first run has found and downloaded its files and gives up only when it sees the changed
  // record, so it counts 0 installed and ends with 1.
  EXPECT_NE(first.out.find("── pdf ──\n  [discover] 2 files\n  [download] " + std::to_string(kSkillMd.size() + 8) +
                           " bytes\n  ⚠ lockfile 中 'pdf' 的记录其间已被改动，不写回，跳过\n\n"
                           "🎉 installed 0 skill(s) / 0 files total to 2 agent(s)\n"),
            std::string::npos)
      << first.out;
  EXPECT_EQ(first.out.find("✓ installed"), std::string::npos) << first.out;
  EXPECT_EQ(first.err, "错误: 1 个 skill 因其间 lockfile 中的记录有变动而跳过，未安装\n\n");
  EXPECT_EQ(dest.read(".agents/skills/pdf/scripts/tool.bin"), kBinary);
  // The first run would have placed a link here, so a real folder shows that it did not touch the
  // agent's place after the second.
  EXPECT_FALSE(fs::is_symlink(dest.path() / ".claude/skills/pdf")) << "the second run's copy stays";
  EXPECT_EQ(dest.read(".claude/skills/pdf/scripts/tool.bin"), kBinary);
  EXPECT_NE(lock_text().find("\"installMode\": \"copy\""), std::string::npos) << lock_text();
}

// A name given twice is one skill: fetched, placed and counted once.
TEST_F(Skill, ASkillNamedTwiceIsFetchedAndPlacedOnce) {
  const std::string skill_md = "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md";
  // Counts the requests for SKILL.md since the test began; the loop takes the difference, as the
  // counts of the cases add up.
  auto downloads = [&] {
    const auto rs = fake.requests();
    return std::count_if(rs.begin(), rs.end(), [&](const RecordedRequest& q) { return q.path == skill_md; });
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string targets, summary;
  };
  // The order matters: the update works on what the install case left behind, and there is no
  // fresh start between them.
  const std::vector<Case> cases = {
      {"install",
       {"skill", "install", "o/g/r", "pdf", "pdf", "--dir", dest.str(), "--agent", "claude-code,cursor"},
       "🎯 targets: 1 skill(s) - pdf\n",
       "\n🎉 installed 1 skill(s) / 2 files total to 2 agent(s)\n"},
      {"update",
       {"skill", "update", "pdf", "pdf", "--force", "--dir", dest.str(), "--agent", "claude-code,cursor"},
       "📋 targets: 1 skill(s) to update\n",
       "\n🎉 updated 1 skill(s) / 2 files; up-to-date 0; pinned skipped 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = downloads();
    auto r = run(c.args);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(downloads() - before, 1);
    EXPECT_NE(r.out.find(c.targets), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with(c.summary)) << r.out;
    const auto header = r.out.find("── pdf ──\n");
    // The heading must occur once: it is found here, and the search that starts just behind it
    // must find no second.
    ASSERT_NE(header, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("── pdf ──\n", header + 1), std::string::npos) << r.out;
  }
}

TEST_F(Skill, RemoveTakesACopiedSkillOutOfItsFolderInOneMoveBeforeDeletingIt) {
  ASSERT_EQ(install({"--copy"}).exit, 0);
  // Every folder move of the run; a folder deleted where it stands (and cut
  // short) would stay there partial.
  std::vector<std::pair<fs::path, fs::path>> moves;
  // Records each move and then carries it out as usual, so the run itself is not changed. The hook
  // refers to a local list and is therefore taken out again right after the command, before any
  // check can leave the test.
  util::seams::set_install_renamer([&](util::FolderMove how, const fs::path& from, const fs::path& to) {
    moves.emplace_back(from, to);
    return util::system_move(how, from, to);
  });
  auto rm = run({"skill", "remove", "pdf", "--dir", dest.str()});
  util::seams::set_install_renamer(nullptr);
  ASSERT_EQ(rm.exit, 0) << rm.err;
  const fs::path staging = dest.path() / ".agents/.quarnctl-staging";
  for (const fs::path& dir : {dest.path() / ".agents/skills/pdf", dest.path() / ".claude/skills/pdf"}) {
    SCOPED_TRACE(dir.string());
    EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const auto& m) {
      // Tells whether the destination lies in the staging folder. For staging/x the relative path
      // starts with x; for a path beside it, such as .agents/skills/pdf, it starts with two dots.
      return m.first == dir && m.second.lexically_relative(staging).begin()->string() != "..";
    }));
    // The status of the path itself is asked, so a link left behind would be noticed even if it
    // led nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
  }
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(Skill, ForceUpdatesAPinnedSkillToTheLatestRef) {
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/SKILL.md", Reply{.body = kSkillMd, .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/v0/skills/pdf/scripts/tool.bin", Reply{.body = "x", .content_type = "text/plain"});
  ASSERT_EQ(install({"--pin", "v0"}).exit, 0);
  const std::vector<std::string> update{"skill", "update", "pdf", "--dir", dest.str(), "--agent", "claude-code,cursor"};

  auto skipped = run(update);
  ASSERT_EQ(skipped.exit, 0) << skipped.err;
  // A pinned skill is passed over with a hint and exit code 0; it is not a failure.
  EXPECT_NE(skipped.out.find("⏭  pdf: pinned (=v0)，跳过 — 用 --force 强制升级\n"), std::string::npos) << skipped.out;

  auto args = update;
  args.push_back("--force");
  auto forced = run(args);
  ASSERT_EQ(forced.exit, 0) << forced.err;
  EXPECT_NE(forced.out.find("  [ref]      old=v0 new=v1\n"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("  ✓ updated\n"), std::string::npos) << forced.out;
  // At v0 this file held a single x, so the content tells the two versions apart.
  EXPECT_EQ(dest.read(".agents/skills/pdf/scripts/tool.bin"), kBinary) << "the files of v1";
  const std::string lock = lock_text();
  EXPECT_NE(lock.find("\"ref\": \"v1\""), std::string::npos) << lock;
  // After a forced update the ref says v1 while the pin still says v0: forcing moves the files but
  // does not change what the user pinned.
  EXPECT_NE(lock.find("\"pinnedRef\": \"v0\""), std::string::npos) << "the pin is kept";
}

}  // namespace
}  // namespace quarn::test
