// The shell-style patterns of release download -p (asset names) and of the
// download command's include and exclude filters (whole repository paths).
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quarn::util
