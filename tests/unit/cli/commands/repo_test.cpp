// repo commands have no handlers yet: each line parses, fills its record and
// ends with the not-yet error, sending nothing to the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Repo : public HandlerTest {};

struct NotYetCase {
  std::vector<std::string> line;
  const char* words;  // the command's own words, aliases resolved
};

// Lines that give every kind of member a value: optional and required
// positionals, several-valued positionals, comma lists, true/false options,
// narrow integers, hidden and visible aliases.
const NotYetCase kNotYet[] = {
    {{"repo", "view"}, "repo view"},
    {{"repo", "list", "alice", "-L", "5", "--visibility", "private", "--sort", "stars", "--desc"}, "repo list"},
    {{"repo", "create", "x", "--private", "-c", "--add-readme", "-l", "MIT"}, "repo create"},
    {{"repo", "edit", "g/r", "--add-topic", "a,b", "--add-topic", "c", "--remove-topic", "d"}, "repo edit"},
    {{"repo", "edit", "--topics", "a,b"}, "repo edit"},
    {{"repo", "clone", "g/r", "--depth", "4294967295", "--dir", "/tmp/x"}, "repo clone"},
    {{"repo", "events", "--hour", "255"}, "repo events"},
    {{"repo", "code-issue", "view", "-7"}, "repo code-issue view"},
    {{"repo", "license", "ls", "--featured", "--ref", "dev"}, "repo license list"},
    {{"repo", "member", "add", "bob"}, "repo member add"},
    {{"repo", "member", "rm", "bob", "-y"}, "repo member remove"},
    {{"repo", "set-default", "--unset"}, "repo set-default"},
    {{"repo", "transfer", "g/r", "-t", "other", "-y"}, "repo transfer"},
};

TEST_F(Repo, EveryLineEndsWithTheNotYetErrorAndSendsNothing) {
  for (const auto& c : kNotYet) {
    std::string line;
    for (const auto& w : c.line) line += " " + w;
    SCOPED_TRACE(line);
    auto r = run(c.line);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Repo, AssetIdMustReadAsASigned64BitNumber) {
  for (const char* id : {"x1", "9223372036854775808", "+"}) {
    SCOPED_TRACE(id);
    auto r = run({"repo", "asset", "delete", id, "-y"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("invalid digit found in string"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
