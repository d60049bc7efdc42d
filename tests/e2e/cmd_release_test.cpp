// release through the real binary: progress bars only on a terminal (the
// final lines otherwise), exit codes of uploads and of the parser; a
// download into a device or a FIFO, and beside the user's own files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "support/fifo_reader.h"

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

class CmdReleaseDownload : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    fake.on("GET", "/g/r/-/releases/tags/v1",
            Reply{.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"app.bin"}]})"});
    fake.on("GET", "/g/r/-/releases/download/v1/app.bin",
            Reply{.body = "app bytes\n", .content_type = "application/octet-stream"});
  }
};

// -o naming a device, a FIFO another program reads, or a link to one
// (standard output's own, /proc/self/fd/1, a pipe here) is written into as a
// shell's redirection would: exit 0, the node still what it was, its bits
// and the link included, and its reader has the bytes.
TEST_F(CmdReleaseDownload, ADeviceOrAFifoAtTheOutputIsWrittenIntoNotReplaced) {
  namespace fs = std::filesystem;
  ASSERT_EQ(::geteuid(), 0u) << "a device node takes root to make";
  struct Case {
    const char* what;
    mode_t kind;  // 0: no node of the test's, the link leads to standard output
    bool link;
  };
  const std::vector<Case> cases = {
      {"a copy of /dev/null", S_IFCHR, false},
      {"a FIFO", S_IFIFO, false},
      {"a link to a FIFO", S_IFIFO, true},
      {"a link to standard output", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const fs::path node = d.path() / "node", target = c.link ? d.path() / "out" : node;
    if (c.kind != 0) {
      ASSERT_EQ(::mknod(node.c_str(), c.kind | 0640, c.kind == S_IFCHR ? ::makedev(1, 3) : 0), 0);
      ASSERT_EQ(::chmod(node.c_str(), 0640), 0);
    }
    if (c.link) fs::create_symlink(c.kind != 0 ? fs::path("node") : fs::path("/proc/self/fd/1"), target);
    std::optional<FifoReader> reader;
    if (c.kind == S_IFIFO) ASSERT_TRUE(reader.emplace(node).ok());
    auto r = cli({"release", "download", "v1", "app.bin", "-o", target.string()});
    if (reader) EXPECT_EQ(reader->finish(), "app bytes\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "✓ 已下载 " + target.string() + " (10 B)\n");
    EXPECT_EQ(r.out, c.kind == 0 ? "app bytes\n" : "");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path())) names.insert(e.path().filename());
    EXPECT_EQ(names, c.kind == 0 ? std::set<std::string>{"out"}
                                 : (c.link ? std::set<std::string>{"node", "out"} : std::set<std::string>{"node"}));
    if (c.link) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    if (c.kind == 0) continue;
    struct stat st {};
    ASSERT_EQ(::lstat(node.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// The user's own files beside a download, whose names only look like some
// temporary (mktemp's ".NAME.tmp-XXXXXX", a dated draft, "NAME.tmp-PID-HEX"),
// owner-only and ten minutes old, are no leftovers of the program's: each
// stays as it was.
TEST_F(CmdReleaseDownload, TheUsersFilesBesideADownloadStay) {
  namespace fs = std::filesystem;
  const std::vector<std::string> names = {".notes.tmp-a1B2c3", ".thesis.tex.tmp-Zz9Yy8", "draft.tmp-2024-cafe01",
                                          "thesis.tmp-4000000-abcdef"};
  for (const auto& n : names) {
    const fs::path p = repo.write("Downloads/" + n, "mine: " + n);
    ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
    const std::time_t then = std::time(nullptr) - 600;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
  auto r = cli({"release", "download", "v1", "app.bin", "-o", "Downloads"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已下载 Downloads/app.bin (10 B)\n");
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(repo.path() / "Downloads")) left.insert(e.path().filename());
  std::set<std::string> want(names.begin(), names.end());
  want.insert("app.bin");
  EXPECT_EQ(left, want);
  for (const auto& n : names) EXPECT_EQ(repo.read("Downloads/" + n).value_or("<none>"), "mine: " + n);
}

}  // namespace
}  // namespace quarn::test
