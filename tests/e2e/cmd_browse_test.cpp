// The browse command: targets turned into web pages of the repository.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Runs the browse command through cli against a fake server and a real git working copy, and
// checks which page address each target becomes. Most cases go through url_of, which has the
// address printed instead of opened, and compare it with web, which builds the expected address
// under repository g/r. Replies registered on fake decide whether a number is an issue or a pull
// request and whether a path is a tree, and the request counts show which targets are settled
// without asking. The last test leaves out --no-browser and puts its own xdg-open script on PATH
// to record what the opener receives.
class CmdBrowse : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // The empty commit gives HEAD something to point at; without it the later checkout --detach
    // would fail. The identity is passed inline so that no git configuration is needed.
    git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "init"});
  }
  std::string web(const std::string& sub = "") const {
    return "http://" + host() + "/g/r" + (sub.empty() ? "" : "/" + sub);
  }
  std::string url_of(std::vector<std::string> args) {
    args.insert(args.begin(), "browse");
    // The flag goes in front of the caller's arguments, because after a "--" it would be read as a
    // target.
    args.insert(args.begin() + 1, "--no-browser");
    auto r = cli(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A warning on standard error fails the case too, even when the address is right.
    EXPECT_EQ(r.err, "");
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }
};

TEST_F(CmdBrowse, PageFlagsNeedNoRequest) {
  EXPECT_EQ(url_of({}), web());
  EXPECT_EQ(url_of({"--wiki"}), web("-/wiki"));
  EXPECT_EQ(url_of({"--builds"}), web("-/build/logs"));
  EXPECT_EQ(url_of({"--settings"}), web("-/settings"));
  EXPECT_EQ(url_of({"-r"}), web("-/releases"));
  // A raw sub-path begins with "-", so it follows "--" on the command line.
  EXPECT_EQ(url_of({"--", "-/pulls?state=open"}), web("-/pulls?state=open"));
  // Covers all the calls above: these addresses come from the host, the repository and the
  // argument alone.
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdBrowse, NumbersPreferTheIssueThenThePullRequest) {
  fake.on("GET", "/g/r/-/issues/12", Reply{.body = "{\"number\":12}"});
  fake.on("GET", "/g/r/-/pulls/12", Reply{.body = "{\"number\":12}"});
  fake.on("GET", "/g/r/-/pulls/7", Reply{.body = "{\"number\":7}"});
  // Both kinds exist for 12, so this shows the issue winning.
  EXPECT_EQ(url_of({"12"}), web("-/issues/12"));
  // Leading zeros are dropped before the lookup: 007 becomes 7, which exists only as a pull
  // request.
  EXPECT_EQ(url_of({"007"}), web("-/pulls/7"));
  // Nothing is registered for 5 under either kind. It calls cli directly because url_of expects
  // exit status 0.
  auto none = cli({"browse", "5", "--no-browser"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "错误: 仓库 g/r 中未找到编号为 5 的 Issue 或 PR\n\n");
  EXPECT_EQ(none.out, "");
}

TEST_F(CmdBrowse, ShaAndNumberLookalikes) {
  EXPECT_EQ(url_of({"abc1234"}), web("-/commit/abc1234"));
  EXPECT_EQ(url_of({"ABCDEF0"}), web("-/commit/ABCDEF0"));
  fake.on("GET", "/g/r/-/issues/1234567", Reply{.body = "{}"});
  // Seven digits would also pass as hex, but without a letter the target counts as a number. The
  // reply has an empty object, so the number in the address comes from the argument.
  EXPECT_EQ(url_of({"1234567"}), web("-/issues/1234567"));
  // Too short for a SHA, no hex letters, or zero: paths, looked up as blobs.
  EXPECT_EQ(url_of({"abc123"}), web("-/blob/main/abc123"));
  EXPECT_EQ(url_of({"xyz1234"}), web("-/blob/main/xyz1234"));
  EXPECT_EQ(url_of({"0"}), web("-/blob/main/0"));
  EXPECT_EQ(url_of({"00000000"}), web("-/blob/main/00000000"));
}

TEST_F(CmdBrowse, PathsWithLinesTreesAndEncoding) {
  fake.on("GET", "/g/r/-/git/contents/docs", Reply{.body = "{\"type\":\"tree\"}"});
  EXPECT_EQ(url_of({"src/main:10"}), web("-/blob/main/src/main#L10"));
  EXPECT_EQ(url_of({"src/main:10-20"}), web("-/blob/main/src/main#L10-L20"));
  // An unfinished range is no line suffix, so the whole text stays a path and its colon is encoded
  // as %3A.
  EXPECT_EQ(url_of({"src/main:10-"}), web("-/blob/main/src/main%3A10-"));
  EXPECT_EQ(url_of({"a:b"}), web("-/blob/main/a%3Ab"));
  EXPECT_EQ(url_of({"docs"}), web("-/tree/main/docs"));
  EXPECT_EQ(url_of({"docs:"}), web("-/tree/main/docs"));
  // Taken after the lookups above, so that only the three calls that follow are measured.
  size_t before = fake.request_count();
  EXPECT_EQ(url_of({"./docs/"}), web("-/tree/main/docs"));
  EXPECT_EQ(url_of({"."}), web("-/tree/main"));
  EXPECT_EQ(url_of({"/"}), web("-/tree/main"));
  EXPECT_EQ(fake.request_count(), before) << "trees by form need no lookup";
  // The line suffix is split off first; then the space and each UTF-8 byte are encoded, while the
  // slash stays a separator.
  EXPECT_EQ(url_of({"my dir/\xC3\xBC.md:3"}), web("-/blob/main/my%20dir/%C3%BC.md#L3"));
  // The content lookup carries the ref.
  url_of({"docs"});
  // Looks at the latest request only, which is why docs is opened once more just before.
  EXPECT_EQ(fake.requests().back().query, "ref=main");
}

TEST_F(CmdBrowse, RefFromOptionsOrTheDefaultBranch) {
  EXPECT_EQ(url_of({"f.txt:1", "--branch", "dev"}), web("-/blob/dev/f.txt#L1"));
  EXPECT_EQ(url_of({"f.txt:1", "--commit", "abc"}), web("-/blob/abc/f.txt#L1"));
  // Another repository than the remote's: its default branch, else HEAD.
  fake.on("GET", "/o/x/-/git/head", Reply{.body = "{\"name\":\"trunk\"}"});
  // Needs cli and a spelled-out address, since web is fixed to g/r; the final newline is therefore
  // still there.
  auto r = cli({"--repo", "o/x", "browse", "f.txt:2", "--no-browser"});
  EXPECT_EQ(r.out, "http://" + host() + "/o/x/-/blob/trunk/f.txt#L2\n");
  // No head reply is registered for o/y, which leads to the literal HEAD.
  auto head = cli({"--repo", "o/y", "browse", "f.txt:2", "--no-browser"});
  EXPECT_EQ(head.out, "http://" + host() + "/o/y/-/blob/HEAD/f.txt#L2\n");
}

TEST_F(CmdBrowse, ADetachedHeadOpensTheDefaultBranch) {
  git({"checkout", "-q", "--detach"});
  // The name trunk differs from main, so the result shows that the ref came from the server and
  // not from the working copy.
  fake.on("GET", "/g/r/-/git/head", Reply{.body = "{\"name\":\"trunk\"}"});
  EXPECT_EQ(url_of({"."}), web("-/tree/trunk"));
  EXPECT_EQ(url_of({"f.txt:3"}), web("-/blob/trunk/f.txt#L3"));
}

TEST_F(CmdBrowse, BlameNeedsAFilePath) {
  EXPECT_EQ(url_of({"README", "--blame"}), web("-/blame/main/README"));
  EXPECT_EQ(url_of({"README:4-9", "--blame"}), web("-/blame/main/README#L4-L9"));
  EXPECT_EQ(url_of({"--blame"}), web());
  // Issue 12 is not registered, yet the message is about --blame and not about a missing number.
  EXPECT_EQ(cli({"browse", "12", "--blame"}).err, "错误: --blame 仅适用于文件路径，不能与 Issue/PR 编号同用\n\n");
  EXPECT_EQ(cli({"browse", "abc1234", "--blame"}).err, "错误: --blame 仅适用于文件路径，不能与 commit SHA 同用\n\n");
  EXPECT_EQ(cli({"browse", "--blame", "--", "-/wiki"}).err,
            "错误: --blame 不能与 `-/` 形式的原始子路径同用，请改传文件路径\n\n");
}

// The opener gets the URL as one argument: no shell sees it.
TEST_F(CmdBrowse, OpensWithXdgOpenAsAnArgumentVector) {
  auto bin = home.path() / "bin";
  std::filesystem::create_directories(bin);
  auto log = home.path() / "opened.txt";
  // The script records its argument count and first argument, so a URL split at its spaces would
  // show a count above 1.
  home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // The folder comes first so that this xdg-open is found before an installed one, while the rest
  // of PATH stays usable.
  std::string path = bin.string() + ":" + std::getenv("PATH");
  auto r = cli({"browse", "--", "-/issues?q=a;touch pwned $(id)"}, {{"PATH", path}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string url = web("-/issues?q=a;touch pwned $(id)");
  EXPECT_EQ(r.err, "正在打开 " + url + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(home.read("opened.txt"), "1\n" + url + "\n");
  // A shell given this URL would run touch and leave the file in the working copy, the folder of
  // the run.
  EXPECT_FALSE(std::filesystem::exists(repo.path() / "pwned"));

  home.write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
  auto failed = cli({"browse", "--wiki"}, {{"PATH", path}});
  EXPECT_EQ(failed.exit_code, 1);
  // Only the end is compared, because the line announcing the opening may come before the error.
  EXPECT_TRUE(failed.err.ends_with("错误: 无法打开浏览器：exit status: 3\n\n")) << failed.err;
}

}  // namespace
