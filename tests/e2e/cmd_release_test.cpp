// release through the real binary: progress bars only on a terminal (the
// final lines otherwise), exit codes of uploads and of the parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd_fixture.h"

namespace quarn::test {
namespace {

class CmdRelease : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    fake.on("GET", "/g/r/-/releases/tags/v1", Reply{.body = R"({"id":"9","tag_name":"v1"})"});
    fake.on("POST", "/g/r/-/releases/9/asset-upload-url", [this](const RecordedRequest& r) {
      auto n = r.body.substr(r.body.find("\"asset_name\":\"") + 14);
      n = n.substr(0, n.find('"'));
      std::string other = "http://localhost:" + std::to_string(fake.port());
      return Reply{.body = R"({"upload_url":")" + other + "/up/" + n + R"(","verify_url":")" + other + "/verify/" + n +
                           R"("})"};
    });
    // Each test uploads some of the files, or answers one otherwise.
    for (const char* n : {"a.bin", "a-very-long-artifact-name-for-the-bar.tar.gz"}) {
      fake.on("PUT", std::string("/up/") + n, Reply{.body = ""}).optional();
      fake.on("POST", std::string("/verify/") + n, Reply{.body = "{}"}).optional();
    }
    repo.write("a.bin", std::string(3000, 'a'));
    repo.write("a-very-long-artifact-name-for-the-bar.tar.gz", "t");
  }
};

TEST_F(CmdRelease, WithoutATerminalOnlyTheFinalLinesArePrinted) {
  auto r = cli({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "准备上传 1 个文件到 Release v1\n  ✓ a.bin (2.9 KB)\n✓ 全部 1 个文件已上传到 Release v1\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(CmdRelease, OnATerminalEachFileHasItsBar) {
  const std::string script = util::find_on_path("script").value_or("");
  if (script.empty()) GTEST_SKIP() << "no script(1) to give the program a terminal";
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  env["COLUMNS"] = "120";
  const std::string cmd =
      std::string(QUARN_TEST_BIN).append(" release upload -t v1 a.bin a-very-long-artifact-name-for-the-bar.tar.gz");
  auto r = run_program({script, "-qec", cmd, "/dev/null"}, env, {}, repo.str());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string screen = strip_ansi(r.out);
  // The long name is cut to 13 + "..." + 13 characters on its bar.
  EXPECT_NE(screen.find("a-very-long-a...he-bar.tar.gz"), std::string::npos) << screen;
  EXPECT_NE(screen.find("a.bin [=============================="), std::string::npos) << screen;
  EXPECT_NE(screen.find("] 2.93 KiB/2.93 KiB"), std::string::npos) << screen;
  EXPECT_NE(screen.find("done"), std::string::npos) << screen;
  // The display's own cursor movements reach the terminal as such.
  EXPECT_EQ(r.out.find("^["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r\x1b[2K"), std::string::npos);
  // Bars replace the per-file lines.
  EXPECT_EQ(screen.find("  ✓ a.bin"), std::string::npos) << screen;
  EXPECT_NE(screen.find("✓ 全部 2 个文件已上传到 Release v1"), std::string::npos) << screen;
}

TEST_F(CmdRelease, ExitCodesOfFailuresAndUsageErrors) {
  fake.on("POST", "/verify/a.bin", Reply{.status = 500, .body = "down"});
  auto failed = cli({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("上传完成：0 成功，1 失败"), std::string::npos) << failed.err;
  auto zero = cli({"release", "upload", "-t", "v1", "a.bin", "-c", "0"});
  EXPECT_EQ(zero.exit_code, 2);
  auto range = cli({"release", "upload", "-t", "v1", "a.bin", "-c", "256"});
  EXPECT_EQ(range.exit_code, 2);
}

}  // namespace
}  // namespace quarn::test
