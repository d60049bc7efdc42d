// commit changed-files through the binary: the archive lands in the current
// folder under its default name, and nothing else is left there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

class CmdCommit : public CmdFixture {};

TEST_F(CmdCommit, ChangedFilesOfARangeLandInTheCurrentFolder) {
  const std::string a(40, 'a'), b(40, 'b');
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + a + R"("})"});
  fake.on("GET", "/g/r/-/git/commits/feature/login", Reply{.body = R"({"sha":")" + b + R"("})"});
  const std::string gz = std::string("\x1f\x8b", 2) + "payload";
  fake.on("GET", "/g/r/-/git/archive-compare-changed-files/" + a + ".." + b, Reply{.body = gz});
  auto r = cli({"commit", "changed-files", "main..feature/login"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto file = repo.path() / "r-main..featur-changed-files.tar.gz";
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), gz);
  EXPECT_EQ(r.err, "✓ 已下载变更文件归档 r-main..featur-changed-files.tar.gz (9 B)\n");
  for (const auto& e : std::filesystem::directory_iterator(repo.path()))
    EXPECT_TRUE(e.path() == file || e.path().filename() == ".git") << e.path();
}

}  // namespace
