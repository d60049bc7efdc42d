// release: every command parses into its record and, having no run function
// yet, ends with the not-yet error before sending anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Release : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Release, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"release", "list"}, "release list"},
      {{"release", "list", "-n", "4294967295"}, "release list"},
      {{"release", "create", "--tag", "v1", "--name", "N"}, "release create"},
      {{"release", "create", "-t", "v1", "-n", "N", "-F", "notes.md", "-d", "--target", "main", "--make-latest", "-p",
        "a.zip", "b.zip", "-f", "c.zip", "-c", "255"},
       "release create"},
      {{"release", "asset-stats"}, "release asset-stats"},
      {{"release", "asset-clean"}, "release asset-clean"},
      {{"release", "asset-clean", "--tag-name-prefix", "v0", "--release-prefix", "old", "--keep-days", "4294967295",
        "--keep-num", "0", "-y", "--dry-run"},
       "release asset-clean"},
      {{"release", "asset-upload", "-t", "v1"}, "release asset-upload"},
      {{"release", "upload", "--tag-name", "v1", "a", "-f", "b", "--clobber", "-c", "1"}, "release asset-upload"},
      {{"release", "view"}, "release view"},
      {{"release", "view", "-l", "-w"}, "release view"},
      {{"release", "view", "v1"}, "release view"},
      {{"release", "edit", "v1"}, "release edit"},
      {{"release", "update", "v1", "-n", "N", "-b", "B", "--draft", "--prerelease", "--make-latest", "legacy"},
       "release edit"},
      {{"release", "delete", "v1", "--confirm"}, "release delete"},
      {{"release", "latest"}, "release latest"},
      {{"release", "download", "v1"}, "release download"},
      {{"release", "download", "v1", "-p", "*.deb", "-o", "out/", "--share"}, "release download"},
      {{"release", "delete-asset", "v1", "--asset", "a.zip"}, "release asset-delete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Release, ConflictsAndRangesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"release", "create", "-t", "v1", "-n", "N", "-b", "x", "-F", "notes.md"},
      {"release", "create", "-t", "v1", "-n", "N", "-c", "256"},
      {"release", "view", "v1", "--latest"},
      {"release", "download", "v1", "a.zip", "-p", "*.zip"},
      {"release", "asset-delete", "v1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
