// The shell-style patterns of release download -p (asset names) and of the
// download command's include and exclude filters (whole repository paths).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "util/error.h"
#include "util/glob.h"

namespace quarn::util {
namespace {

TEST(Glob, MatchesNamesAndPaths) {
  struct Case {
    const char* pattern;
    const char* text;
    bool as_name;  // "/" only matched by a literal "/"
    bool as_path;  // "*", "?" and sets match "/" too
  };
  const Case cases[] = {
      {"*b", "a/b", false, true},
      {"*b", "ab", true, true},
      {"a?b", "a/b", false, true},
      {"a[/]b", "a/b", false, true},
      {"a/*", "a/b", true, true},
      {"a/*", "a/b/c", false, true},
      {"*.deb", "x.deb", true, true},
      {"*.deb", "x.deb.sig", false, false},
      {"linux-*.tar.gz", "linux-amd64.tar.gz", true, true},
      {"*", ".hidden", true, true},
      {"*.DEB", "x.deb", false, false},
      {"[a-c]?", "b1", true, true},
      {"[!a-c]?", "b1", false, false},
      {"[!a-c]?", "d1", true, true},
      {"[^x]", "y", true, true},
      {"[^x]", "x", false, false},
      // A "-" before the closing "]" is a member, not the start of a range.
      {"[a-]", "a", true, true},
      {"[a-]", "-", true, true},
      {"[a-]", "b", false, false},
      {"[]a]", "]", true, true},
      {"a*", "a", true, true},
      {"a*b*", "ab", true, true},
      {"*", "", true, true},
      {"??", "文件", true, true},
      {"**b", "a/x/b", false, true},
      {"", "", true, true},
      {"a", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    Glob g(c.pattern);
    EXPECT_EQ(g.matches(c.text), c.as_name);
    EXPECT_EQ(g.matches(c.text, true), c.as_path);
  }
}

TEST(Glob, TellsWildcardsAndRefusesAnOpenSet) {
  EXPECT_FALSE(Glob("plain.txt").has_wildcards());
  EXPECT_TRUE(Glob("a*").has_wildcards());
  EXPECT_TRUE(Glob("[ab]").has_wildcards());
  EXPECT_THROW(Glob("[x"), Error);
  EXPECT_THROW(Glob("[z-a]"), Error);
}

namespace fs = std::filesystem;

// A link to a folder would list its files twice under "**", and a loop of
// links would take the walk down until the system refuses the path; a single
// "*" component still goes through a link, as a shell's does.
TEST(GlobFiles, WalksRealFoldersInNameOrderAndFollowsNoLinkToAFolder) {
  test::TempDir t;
  t.write("tree/a.txt", "a");
  t.write("tree/b.bin", "b");
  t.write("tree/sub/c.txt", "c");
  t.write("tree/sub/deep/d.txt", "d");
  fs::create_symlink("a.txt", t.path() / "tree/file-link.txt");
  fs::create_symlink("sub", t.path() / "tree/sub-link");
  fs::create_directory(t.path() / "tree/only-folder.txt");
  t.write("loop/x.txt", "x");
  t.write("loop/in/y.txt", "y");
  fs::create_symlink("..", t.path() / "loop/in/up");
  const std::string tree = t.str() + "/tree";
  const std::string loop = t.str() + "/loop";
  struct Case {
    std::string pattern;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {tree + "/**/*.txt", {tree + "/a.txt", tree + "/file-link.txt", tree + "/sub/c.txt", tree + "/sub/deep/d.txt"}},
      {tree + "/**/*",
       {tree + "/a.txt", tree + "/b.bin", tree + "/file-link.txt", tree + "/sub/c.txt", tree + "/sub/deep/d.txt"}},
      {tree + "/**", {}},  // folder levels only, and a folder is not a file
      {tree + "/**/d.txt", {tree + "/sub/deep/d.txt"}},
      {tree + "/**/**/d.txt", {tree + "/sub/deep/d.txt"}},
      {tree + "/*/c.txt", {tree + "/sub/c.txt", tree + "/sub-link/c.txt"}},
      {tree + "/sub/", {}},
      {tree + "/none/**", {}},
      {loop + "/**/*.txt", {loop + "/x.txt", loop + "/in/y.txt"}},
      {loop + "/**/x.txt", {loop + "/x.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(glob_files(c.pattern), c.files);
  }
}

TEST(GlobFiles, RefusesADoubleStarInsideAComponent) {
  EXPECT_THROW(glob_files("a/x**/b"), Error);
  EXPECT_THROW(glob_files("a/[x/b"), Error);
}

}  // namespace
}  // namespace quarn::util
