// asset: every command parses into its record and, having no run function
// yet, ends with the not-yet error before sending anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Asset : public HandlerTest {};

struct Case {
  std::vector<std::string> args;
  const char* words;
};

TEST_F(Asset, EachCommandReachesTheNotYetError) {
  const Case cases[] = {
      {{"asset", "stats"}, "asset stats"},
      {{"asset", "clean"}, "asset clean"},
      {{"asset", "clean", "--keep-days", "4294967295", "--keep-num", "0", "-y"}, "asset clean"},
      {{"asset", "upload", "--sha1", "abc", "-f", "a.bin"}, "asset upload"},
      {{"asset", "list", "abc"}, "asset list"},
      {{"asset", "download", "abc", "a.bin"}, "asset download"},
      {{"asset", "download", "abc", "a.bin", "-o", "out/", "--share"}, "asset download"},
      {{"asset", "delete", "abc", "7"}, "asset delete"},
      {{"asset", "rm", "2024/12/abc.png", "--type", "img", "-y"}, "asset delete"},
      {{"asset", "delete", "x.txt", "--type", "file"}, "asset delete"},
      {{"asset", "issue-files", "abc.png"}, "asset issue-files"},
      {{"asset", "issue-files", "abc.png", "-i", "-o", "x.png"}, "asset issue-files"},
      {{"asset", "pr-files", "abc.png"}, "asset pr-files"},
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

TEST_F(Asset, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"asset", "delete", "p", "--type", "image"},
      {"asset", "delete", "abc", "7", "--type", "file"},
      {"asset", "clean", "--keep-days", "4294967296"},
      {"asset", "upload", "--sha1", "abc"},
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
