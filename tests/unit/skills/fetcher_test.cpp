// Walking a skill folder through the contents API within its limits.
#include <gtest/gtest.h>

#include <string>

#include "api/client/client.h"
#include "skills/fetcher.h"
#include "support/fake_platform.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

// Gives each test its own fake server and a client aimed at it, so routes and recorded requests
// don't carry over. Tests register the listings they need with fake.on before walking, and some
// read the recorded requests afterwards to see what was really fetched. discover_error turns the
// outcome of a walk into a string to compare: the error message, or a marker when nothing was
// thrown.
class Fetcher : public ::testing::Test {
 protected:
  api::ApiClient client() { return api::create_api_client(fake.base_url(), fake.web_url(), "tok", "o/g/r"); }
  // Only Error is turned into text; another exception escapes and fails the test.
  std::string discover_error(std::string_view dir) {
    try {
      discover_skill_files(client(), "o/g/r", dir, "main");
    } catch (const Error& e) {
      return e.message();
    }
    return "<walked>";
  }
  test::FakePlatform fake;
};

TEST_F(Fetcher, WalksDepthFirstSortsAndSkipsHiddenLinksAndSubmodules) {
  // Of these entries only the folder scripts is entered; _drafts, the link and the submodule are
  // dropped, yet the dotted file .gitignore is kept.
  fake.on("GET", "/o/g/r/-/git/contents/skills/s",
          test::Reply{.body = R"({"entries":[{"name":"scripts","path":"skills/s/scripts","type":"tree"},)"
                              R"({"name":"_drafts","path":"skills/s/_drafts","type":"tree"},)"
                              R"({"name":"SKILL.md","path":"skills/s/SKILL.md","type":"blob","sha":"a"},)"
                              R"({"name":".gitignore","path":"skills/s/.gitignore","type":"blob"},)"
                              R"({"name":"Z.md","path":"elsewhere/Z.md","type":"blob"},)"
                              R"({"name":"l","path":"skills/s/l","type":"link"},)"
                              R"({"name":"m","path":"skills/s/m","type":"submodule"}]})"});
  fake.on("GET", "/o/g/r/-/git/contents/skills/s/scripts",
          test::Reply{.body = R"({"entries":[{"name":"run.sh","path":"skills/s/scripts/run.sh","type":"blob"}]})"});
  auto files = discover_skill_files(client(), "o/g/r", "skills/s", "main");
  std::vector<std::string> rel;
  for (const auto& f : files) rel.push_back(f.rel_path);
  // Paths lose the skills/s/ prefix, while one outside that folder stays whole. The order is by
  // byte: '.', 'S', 'e', 's'.
  EXPECT_EQ(rel, (std::vector<std::string>{".gitignore", "SKILL.md", "elsewhere/Z.md", "scripts/run.sh"}));
  EXPECT_EQ(files[1].sha, "a");
  EXPECT_EQ(fake.request_count(), 2u) << "hidden folders are not listed";
  EXPECT_EQ(fake.requests()[0].query, "ref=main");
}

TEST_F(Fetcher, DepthAndCountLimits) {
  // Level 5 is walked; level 6 fails as soon as it is taken from the stack.
  std::string dir = "skills/d";
  // Levels 0 to 5 get a listing, and the last one names a folder six n below skills/d. No listing
  // is set up for that folder, since the depth check refuses it before one would be needed.
  for (int level = 0; level <= 5; ++level) {
    std::string child = dir + "/n";
    fake.on("GET", "/o/g/r/-/git/contents/" + dir,
            test::Reply{.body = R"({"entries":[{"name":"n","path":")" + child + R"(","type":"tree"}]})"});
    dir = child;
  }
  EXPECT_EQ(discover_error("skills/d"),
            "递归深度超过 5 层（在 'skills/d/n/n/n/n/n/n'）— skill 目录嵌套过深，可能是恶意构造或 skill 设计问题");

  std::string entries;
  // Files f0 to f200 arrive in one listing, one more than the limit, so the error reports 201.
  for (int i = 0; i < 201; ++i)
    entries += std::string(i ? "," : "") + R"({"name":"f)" + std::to_string(i) + R"(","path":"skills/c/f)" +
               std::to_string(i) + R"(","type":"blob"})";
  fake.on("GET", "/o/g/r/-/git/contents/skills/c", test::Reply{.body = R"({"entries":[)" + entries + "]}"});
  EXPECT_EQ(
      discover_error("skills/c"),
      "skill 文件数超过 200（已发现 201 个）\n\n提示：可能是 skill 设计问题或包含 build artifacts；考虑清理或拆分");
}

TEST_F(Fetcher, AFolderNamedManyTimesIsListedOnce) {
  // Every level names its sub-folder ten times (and itself once): walked
  // blindly that is 1 + 10 + 100 + 1000 listings.
  std::string dir = "skills/r";
  for (int level = 0; level <= 3; ++level) {
    std::string child = dir + "/n";
    std::string entries = R"({"name":"f","path":")" + dir + R"(/f","type":"blob"},)" + R"({"name":"self","path":")" +
                          dir + R"(","type":"tree"})";
    // The last level has no sub-folder, which leaves four distinct folders. The entry named self
    // points back at the folder being listed and would be walked again if visited paths were not
    // remembered.
    if (level < 3)
      for (int i = 0; i < 10; ++i) entries += R"(,{"name":"n","path":")" + child + R"(","type":"tree"})";
    fake.on("GET", "/o/g/r/-/git/contents/" + dir, test::Reply{.body = R"({"entries":[)" + entries + "]}"});
    dir = child;
  }
  auto files = discover_skill_files(client(), "o/g/r", "skills/r", "main");
  std::vector<std::string> rel;
  for (const auto& f : files) rel.push_back(f.rel_path);
  EXPECT_EQ(rel, (std::vector<std::string>{"f", "n/f", "n/n/f", "n/n/n/f"}));
  EXPECT_EQ(fake.request_count(), 4u);
}

TEST_F(Fetcher, SizeLimitsAfterEachDownload) {
  fake.on("GET", "/o/g/r/-/git/raw/main/skills/s/big",
          test::Reply{.body = std::string(kMaxFileBytes + 1, 'x'), .content_type = "text/plain"});
  fake.on("GET", "/o/g/r/-/git/raw/main/skills/s/ok",
          test::Reply{.body = std::string(kMaxFileBytes, 'x'), .content_type = "text/plain"});
  try {
    // The first file is exactly at the limit and passes; the second is one byte over, and the
    // error names it.
    download_skill_files(client(), "o/g/r", "main", {{"skills/s/ok", "ok", ""}, {"skills/s/big", "big", ""}});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(),
              "文件 'skills/s/big' 大小 5242881 bytes > 上限 5242880 bytes (5 MB)\n\n提示：超大文件可能是图片 / "
              "二进制资源；考虑用 LFS 或拆分内容");
  }
  EXPECT_NE(fake.requests().back().query.find("max_in_byte=0"), std::string::npos);
}

TEST_F(Fetcher, SkillFoldersBelowSkills) {
  fake.on("GET", "/o/g/r/-/git/contents/skills",
          test::Reply{.body = R"({"entries":[{"name":"b","path":"skills/b","type":"tree"},)"
                              R"({"name":".hidden","path":"skills/.hidden","type":"tree"},)"
                              R"({"name":"f","path":"skills/f","type":"blob"},{"path":"skills/x","type":"tree"}]})"});
  // Only a visible folder with a name counts: the dotted one, the blob and the entry without a
  // name field are left out. The result holds paths, from which skill_name_of_dir takes the last
  // part.
  EXPECT_EQ(list_skill_dirs(client(), "o/g/r", "main"), std::vector<std::string>{"skills/b"});
  EXPECT_EQ(skill_name_of_dir("skills/pdf-tools"), "pdf-tools");
}

}  // namespace
}  // namespace quarn::skills
