// download: a bare `download` is a command of its own; its sub-commands are
// optional. Each reaches the not-yet error of the command the line chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Download : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Download, TheChosenCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"download"}, "download"},
      {{"download", "--files", "a,b", "--files", "c", "--ref", "dev", "--local-dir", "out", "--include", "*.md",
        "--exclude", "x/*", "-c", "+8"},
       "download"},
      {{"download", "archive"}, "download archive"},
      {{"download", "archive", "main", "-p", "src/", "-o", "a.tar.gz"}, "download archive"},
      // The parent's options come before the sub-command word.
      {{"download", "--files", "a", "archive"}, "download archive"},
      {{"download", "lfs-link", "0123abcd"}, "download lfs-link"},
      {{"download", "lfs-link", "0123abcd", "-n", "big.bin"}, "download lfs-link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.args.size()) + " " + c.words);
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Download, SubCommandsDoNotTakeTheParentsOptions) {
  const std::vector<std::vector<std::string>> cases = {
      {"download", "archive", "--files", "a"},
      {"download", "lfs-link"},
      {"download", "-c", "-1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
