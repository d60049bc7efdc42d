// The group group run by the main body, against the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Runs the group commands against scripted replies and checks the printed text, the exit code and
// the requests that reached the fake platform. Commands that should stop early, such as a declined
// delete or conflicting options, register no reply and expect a request count of zero. The logo
// upload needs two replies, since the first answer names the address of the second request.
class CmdGroup : public CmdFixture {};

TEST_F(CmdGroup, ListPrintsTheGroupTable) {
  fake.on("GET", "/user/groups", Reply{.body = R"([{"path":"g","description":"d","all_member_count":4}])"});
  auto r = cli({"group", "list"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("路径"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("g"), std::string::npos) << r.out;
  EXPECT_EQ(fake.requests().at(0).query, "page=1&page_size=100");
}

// A script reading `--json` output of an empty list gets no JSON at all, the
// note on standard error and success.
TEST_F(CmdGroup, EmptyListInJsonModePrintsNoJson) {
  fake.on("GET", "/user/groups", Reply{.body = "[]"});
  auto r = cli({"--json", "group", "list"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有找到组织\n");
}

// --domain after `group update` fills the group's domain; the request still
// goes to the platform of the git remote.
TEST_F(CmdGroup, UpdateDomainIsTheGroupsOwn) {
  fake.on("PUT", "/g", Reply{.body = "{}"});
  auto r = cli({"group", "update", "g", "--domain", "elsewhere.invalid"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 组织 g 信息已更新\n");
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests().at(0).body, R"({"domain":"elsewhere.invalid"})");
}

TEST_F(CmdGroup, DeclinedDeleteEndsQuietly) {
  auto r = cli({"group", "delete", "g"}, {}, "no\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Unlike gpg-key delete, declining here leaves no note on standard error.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdGroup, LogoUploadStreamsTheFile) {
  const auto file = home.path() / "logo.png";
  std::ofstream(file, std::ios::binary) << std::string(300000, 'L');
  // The upload address is spliced between two raw strings, so web_url() has to end in a slash to
  // give /up/logo. The PUT reply below is registered by path alone, without the signature query.
  fake.on("POST", "/g/-/upload/logos",
          Reply{.body = R"({"upload_url":")" + fake.web_url() + R"(up/logo?signature=abcdef123"})"});
  fake.on("PUT", "/up/logo", Reply{.status = 200});
  auto r = cli({"group", "logo", "g", file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已上传 Logo `logo.png` 到组织 g（300000 bytes）\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The whole file arrives as the raw body: 300000 bytes in, 300000 out.
  EXPECT_EQ(reqs[1].body.size(), 300000u);
  // The signed address carries its own permission, so the user's token must not be sent along with
  // the upload.
  EXPECT_FALSE(reqs[1].header("Authorization"));
}

TEST_F(CmdGroup, VolumeMonthAndReposConflict) {
  auto r = cli({"group", "volume", "g", "--month", "2024-01", "--repos"});
  // Exit code 2 marks a usage error, as opposed to 1 for a command that ran and failed.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdGroup, ShowWebOpensTheGroupPage) {
  auto bin = home.path() / "bin";
  std::filesystem::create_directories(bin);
  home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + (home.path() / "opened.txt").string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  auto r = cli({"group", "show", "p/g", "--web"}, {{"PATH", bin.string() + ":" + std::getenv("PATH")}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string url = "http://" + host() + "/p/g";
  EXPECT_EQ(r.err, "正在打开 " + url + "\n");
  EXPECT_EQ(home.read("opened.txt"), url + "\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
