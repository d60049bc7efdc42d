// download against the machine's limits: every path the walk admits either
// lands wherever the local folder is or the run is refused before its first
// change, and a file that fails shows the system's cause on its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "transfer_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class DownloadLimits : public TransferTest {
 protected:
  // A folder listing naming files by their type, and the content of each
  // (optional: a refused run asks for none).
  void folder(const std::string& dir, const std::map<std::string, std::string>& base64_by_path) {
    std::string list;
    for (const auto& [p, _] : base64_by_path)
      list += std::string(list.empty() ? "" : ",") + R"({"path":")" + p + R"(","type":"blob"})";
    fake.on("GET", "/g/r/-/git/contents/" + dir,
            Reply{.body = R"({"type":"tree","path":")" + dir + R"(","entries":[)" + list + "]}"});
    for (const auto& [p, b64] : base64_by_path)
      fake.on("GET", "/g/r/-/git/contents/" + p,
              Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":")" + b64 + R"("})"})
          .optional();
  }
};

// "d", folders of 250-byte names and a shorter last one, and the file
// "f.txt": `bytes` long in all.
std::string long_path(std::size_t bytes) {
  const std::size_t folders = bytes - 6;  // without "/f.txt"
  std::string p = "d";
  while (folders - p.size() > 252) p += "/" + std::string(250, 'n');
  return p + "/" + std::string(folders - p.size() - 1, 'm') + "/f.txt";
}

// The staged writer names, beside "f.txt", a temporary ".f.txt.quarn-PID-
// <16 hex>.tmp": 39 bytes more, the process number at its widest (10
// digits). With the local folder ("./" without one) that has to stay within
// 4095 bytes, each name within 255. A path past that is refused after the
// walk, before anything is made: not the local folder, not the files that
// would fit; one within it lands with the others.
TEST_F(DownloadLimits, EveryPathLandsOrTheRunIsRefusedBeforeItsFirstWrite) {
  const std::string dir32(32, 'L');
  struct Case {
    std::string local_dir;  // "" for none
    std::size_t path_bytes;
    std::string error;  // "" when every file lands
  };
  const std::vector<Case> cases = {
      {dir32, 4043, "本地路径过长"},           {"", 4091, "本地路径过长"},  {dir32, 4095 - 33 - 39 + 1, "本地路径过长"},
      {"", 4095 - 2 - 39 + 1, "本地路径过长"}, {dir32, 4095 - 33 - 39, ""}, {"", 4095 - 2 - 39, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("--local-dir of {} bytes, a path of {}", c.local_dir.size(), c.path_bytes));
    const std::string path = long_path(c.path_bytes);
    ASSERT_EQ(path.size(), c.path_bytes);
    folder("d", {{"d/a.txt", "YQ=="}, {path, "bG9uZw=="}, {"d/z.txt", "eg=="}});
    std::vector<std::string> args = {"download", "--files", "d", "-c", "1"};
    if (!c.local_dir.empty()) args.insert(args.end(), {"--local-dir", c.local_dir});
    auto r = run(args);
    const std::string root = c.local_dir.empty() ? "." : c.local_dir;
    if (c.error.empty()) {
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(read(root + "/" + path), "long");
      EXPECT_EQ(read(root + "/d/a.txt"), "a");
      EXPECT_EQ(read(root + "/d/z.txt"), "z");
    } else {
      const std::string local = (c.local_dir.empty() ? "./" : c.local_dir + "/") + path;
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, fmt::format("错误: 本地路径过长：{}... 连同临时文件名共 {} 字节，超过 4095 字节\n\n",
                                   local.substr(0, 77), local.size() + 39));
      EXPECT_FALSE(exists(c.local_dir.empty() ? "d" : c.local_dir)) << "something was made";
    }
    fs::remove_all(work.path() / (c.local_dir.empty() ? "d" : c.local_dir));
    EXPECT_EQ(names_in(), std::vector<std::string>{});
  }
}

// A name past 255 bytes cannot be made on any folder: refused the same way,
// whether the server's path holds it or the local folder does.
TEST_F(DownloadLimits, ANamePastTheSystemsBoundIsRefusedBeforeItsFirstWrite) {
  const std::string n255(255, 'n'), n256(256, 'n');
  folder("d", {{"d/a.txt", "YQ=="}, {"d/" + n256 + "/f.txt", "Zg=="}});
  auto r = run({"download", "--files", "d"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, fmt::format("错误: 本地路径中的名称过长：{}... 超过 255 字节\n\n", n256.substr(0, 77)));
  EXPECT_EQ(names_in(), std::vector<std::string>{});

  folder("d", {{"d/a.txt", "YQ=="}});
  r = run({"download", "--files", "d", "--local-dir", "out/" + n256});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, fmt::format("错误: 本地路径中的名称过长：{}... 超过 255 字节\n\n", n256.substr(0, 77)));
  EXPECT_EQ(names_in(), std::vector<std::string>{});

  // At 255 bytes, it lands.
  folder("d", {{"d/" + n255, "Zg=="}});
  r = run({"download", "--files", "d"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("d/" + n255), "f");
}

// A file that fails says why on its line: the writer's or the folder's own
// wording, then the cause beneath it, as the program prints any error.
TEST_F(DownloadLimits, AFailedFilesLineCarriesItsCause) {
  struct Case {
    std::string path;   // the file the server names
    std::string plant;  // what stands in the local folder first: "dir:P" or "file:P"
    std::string line;   // its line in the summary
  };
  const std::vector<Case> cases = {
      {"d/x.txt", "dir:out/d/x.txt", "  ✗ d/x.txt: 写文件 out/d/x.txt 失败: 目标是目录"},
      {"d/sub/y.txt", "file:out/d/sub", "  ✗ d/sub/y.txt: 创建目录 out/d/sub 失败: 不是目录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove_all(work.path() / "out");
    if (c.plant.starts_with("dir:")) fs::create_directories(work.path() / c.plant.substr(4));
    if (c.plant.starts_with("file:")) file(c.plant.substr(5), "a file");
    folder("d", {{"d/ok.txt", "b2s="}, {c.path, "Zg=="}});
    auto r = run({"download", "--files", "d", "--local-dir", "out", "-c", "1"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(read("out/d/ok.txt"), "ok");
    EXPECT_NE(r.err.find(fmt::format("\n下载完成：1 成功，1 失败\n{}\n错误: 下载过程中有 1 个失败项\n\n", c.line)),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
