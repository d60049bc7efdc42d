// download: the tree walk, filters, refusals before the first write, files
// written one by one as their contents arrive, staged writes inside the
// local folder, LFS files, archives and LFS links.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/concurrency.h"
#include "support/terminal_screen.h"
#include "support/transfer_server.h"
#include "transfer_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class Download : public TransferTest {
 protected:
  void blob(const std::string& path, const std::string& base64) {
    fake.on("GET", "/g/r/-/git/contents/" + path,
            Reply{.body = R"({"type":"blob","path":")" + path + R"(","content":")" + base64 + R"("})"});
  }
  void tree(const std::string& path, const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& e : entries) list += std::string(list.empty() ? "" : ",") + R"({"path":")" + e + R"("})";
    fake.on("GET", "/g/r/-/git/contents/" + path,
            Reply{.body = R"({"type":"tree","path":")" + path + R"(","entries":[)" + list + "]}"});
  }
  void lfs(const std::string& path, const std::string& url) {
    fake.on("GET", "/g/r/-/git/contents/" + path,
            Reply{.body = R"({"type":"lfs","path":")" + path + R"(","size":5,"lfs_download_url":")" + url + R"("})"});
  }
  // A listing whose entries say what they are ("blob", "tree"; "" for none).
  void typed_tree(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string list;
    for (const auto& [e, type] : entries) {
      list += std::string(list.empty() ? "" : ",") + R"({"path":")" + e + '"';
      if (!type.empty()) list += R"(,"type":")" + type + '"';
      list += "}";
    }
    fake.on("GET", "/g/r/-/git/contents/" + path,
            Reply{.body = R"({"type":"tree","path":")" + path + R"(","entries":[)" + list + "]}"});
  }
  std::size_t count(const std::string& path) {
    std::size_t n = 0;
    for (auto& r : fake.requests()) n += r.path == path;
    return n;
  }
};

TEST_F(Download, WithoutFilesItOnlyHints) {
  auto r = run({"download"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "请指定要下载的文件，使用 --files 参数，详见 -h\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Download, WalksFoldersOnceAndWritesEveryFileUnderItsPath) {
  tree("docs", {"docs/a.md", "docs/sub", "docs"});  // a listing that names itself is not walked again
  blob("docs/a.md", "aGVsbG8=");                    // hello
  tree("docs/sub", {"docs/sub/big.bin"});
  lfs("docs/sub/big.bin", other_origin() + "/lfs/big?X-Sig=S");
  fake.on("GET", "/lfs/big", Reply{.body = "LARGE", .content_type = "application/octet-stream"});
  blob("top.txt", "");
  auto r = run({"download", "--files", "docs,top.txt", "--files", "docs/a.md", "--local-dir", "out"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("out/docs/a.md"), "hello");
  EXPECT_EQ(read("out/docs/sub/big.bin"), "LARGE");
  EXPECT_EQ(read("out/top.txt"), "");
  EXPECT_EQ(r.err, "共 3 个文件待下载\n\n\n下载完成：3 成功，0 失败\n");
  EXPECT_EQ(count("/g/r/-/git/contents/docs"), 1u);
  EXPECT_EQ(count("/g/r/-/git/contents/docs/a.md"), 1u);
  for (auto& q : fake.requests()) {
    if (q.path.starts_with("/g/r/-/git/contents/")) EXPECT_EQ(q.query, "ref=HEAD");
    // The LFS address is another host: no token there.
    if (q.path == "/lfs/big") {
      EXPECT_FALSE(q.header("Authorization"));
      EXPECT_EQ(q.header("Accept").value_or(""), "application/vnd.quarn.api+json");
    }
  }
  EXPECT_EQ(names_in("out/docs"), (std::vector<std::string>{"a.md", "sub"}));
}

// A file both named by a listing and asked for on its own is one file: it is
// written once.
TEST_F(Download, AFileReachedTwiceIsDownloadedOnce) {
  typed_tree("d", {{"d/a.txt", "blob"}});
  blob("d/a.txt", "aGVsbG8=");  // hello
  auto r = run({"download", "--files", "d,d/a.txt", "--local-dir", "out"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("out/d/a.txt"), "hello");
  EXPECT_EQ(r.err, "共 1 个文件待下载\n\n\n下载完成：1 成功，0 失败\n");
}

TEST_F(Download, FiltersMatchWholePaths) {
  tree("d", {"d/guide/intro.md", "d/x.txt"});
  blob("d/guide/intro.md", "");
  blob("d/x.txt", "");
  auto r = run({"download", "--files", "d", "--include", "*.md", "--include", "*.none", "--ref", "dev"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(exists("d/guide/intro.md"));
  EXPECT_FALSE(exists("d/x.txt"));
  EXPECT_EQ(fake.requests()[0].query, "ref=dev");

  auto excluded = run({"download", "--files", "d", "--exclude", "d/*", "--local-dir", "e"});
  EXPECT_EQ(excluded.err, "没有找到需要下载的文件\n");
}

// A pattern that cannot be parsed is the command line's fault: refused as
// the parser refuses a bad value, before the first request.
TEST_F(Download, AnUnparsablePatternIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"--exclude", "[docs/secret*"},
      {"--include", "*.md", "--include", "[bad"},
      {"--include", "*.md", "--exclude", "[!"},
  };
  const std::vector<std::string> expected = {
      "invalid value '[docs/secret*' for '--exclude <EXCLUDE>'",
      "invalid value '[bad' for '--include <INCLUDE>'",
      "invalid value '[!' for '--exclude <EXCLUDE>'",
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    std::vector<std::string> args = {"download", "--files", "docs", "--local-dir", "out"};
    args.insert(args.end(), cases[i].begin(), cases[i].end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find(expected[i]), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("没有找到需要下载的文件"), std::string::npos) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
  EXPECT_FALSE(exists("out"));
}

// A local folder that is a file is refused before the walk.
TEST_F(Download, ALocalFolderThatIsAFileIsRefusedFirst) {
  file("plain", "mine");
  auto r = run({"download", "--files", "docs", "--local-dir", "plain"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 本地下载目录 plain 不是目录\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  EXPECT_EQ(read("plain"), "mine");
}

// Answers naming a path outside the local folder fail alone; the file beside
// them is written, and the summary counts them.
TEST_F(Download, AnEscapingAnswerFailsAloneAndTheOthersArrive) {
  blob("good.md", "b2s=");
  fake.on("GET", "/g/r/-/git/contents/evil.md",
          Reply{.body = R"({"type":"blob","path":"../evil.md","content":"TkVX"})"});
  fake.on("GET", "/g/r/-/git/contents/abs.md",
          Reply{.body = R"({"type":"blob","path":"/tmp/quarn-abs-evil.md","content":"TkVX"})"});
  fs::create_directories(work.path() / "w");
  fs::current_path(work.path() / "w");
  auto r = run({"download", "--files", "good.md,evil.md,abs.md"});
  fs::current_path(work.path());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "共 3 个文件待下载\n\n\n下载完成：1 成功，2 失败\n"
            "  ✗ ../evil.md: 拒绝写入 ../evil.md：路径不在目标目录 . 之内\n"
            "  ✗ /tmp/quarn-abs-evil.md: 拒绝写入 /tmp/quarn-abs-evil.md：路径不在目标目录 . 之内\n"
            "错误: 下载过程中有 2 个失败项\n\n");
  EXPECT_EQ(read("w/good.md"), "ok");
  EXPECT_EQ(names_in("w"), (std::vector<std::string>{"good.md"}));
  EXPECT_FALSE(exists("evil.md"));
  EXPECT_FALSE(fs::exists("/tmp/quarn-abs-evil.md"));
}

// A tree that nests without end, or whose paths grow past what the system
// can name, ends the walk at its bound, before anything is written: 256
// levels, 4095 bytes. A tree that reaches the bounds is written whole.
TEST_F(Download, AWalkPastItsBoundsEndsBeforeAnythingIsWritten) {
  struct Case {
    std::string name;   // of every folder of the chain
    int levels;         // the chain the server holds, a file in all but its deepest folder
    std::string error;  // empty: every file arrives
    std::size_t max_listings;
  };
  const std::vector<Case> cases = {
      {"n", 300, "超过 256 层", 256},
      {std::string(200, 'x'), 30, "超过 4095 字节", 20},
      {"n", 256, "", 256},                  // the deepest folder and file 256 levels down
      {std::string(255, 'x'), 16, "", 16},  // the deepest folder's path 4095 bytes long
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(fmt::format("{} levels of {} bytes", k.levels, k.name.size()));
    std::string path = k.name;
    std::vector<std::string> chain;
    for (int i = 0; i < k.levels; ++i, path += "/" + k.name) chain.push_back(path);
    for (int i = 0; i < k.levels; ++i) {
      std::string entries;
      if (i + 1 < k.levels)
        entries = R"({"path":")" + chain[i] + R"(/f","type":"blob"},{"path":")" + chain[i + 1] + R"("})";
      fake.on("GET", "/g/r/-/git/contents/" + chain[i],
              Reply{.body = R"({"type":"tree","path":")" + chain[i] + R"(","entries":[)" + entries + "]}"})
          .optional();
      if (k.error.empty() && i + 1 < k.levels) blob(chain[i] + "/f", "Zg==");  // f
    }
    const std::size_t before = fake.request_count();
    auto r = run({"download", "--files", k.name, "--local-dir", "out"});
    if (k.error.empty()) {
      EXPECT_EQ(r.exit, 0) << r.err.substr(0, 400);
      EXPECT_EQ(read("out/" + chain[k.levels - 2] + "/f"), "f");
      EXPECT_EQ(fake.request_count() - before, 2 * k.max_listings - 1) << "every folder listed, every file fetched";
      fs::remove_all(work.path() / "out");
      continue;
    }
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(k.error), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.err.find("共 "), std::string::npos);
    EXPECT_FALSE(exists("out"));
    EXPECT_LE(fake.request_count() - before, k.max_listings);
  }
}

TEST_F(Download, FailedFilesAreCountedAndTheRestStillArrive) {
  tree("d", {"d/ok.txt", "d/gone.bin", "d/bad.txt"});
  blob("d/ok.txt", "b2s=");
  lfs("d/gone.bin", fake.base_url() + "/lfs/gone");
  fake.on("GET", "/lfs/gone", Reply{.status = 404, .body = "nope"});
  blob("d/bad.txt", "not base64!");
  file("d/gone.bin", "previous");
  auto r = run({"download", "--files", "d", "-c", "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(read("d/ok.txt"), "ok");
  EXPECT_EQ(read("d/gone.bin"), "previous");
  EXPECT_FALSE(exists("d/bad.txt"));
  EXPECT_EQ(names_in("d"), (std::vector<std::string>{"gone.bin", "ok.txt"}));
  EXPECT_NE(
      r.err.find(
          "\n下载完成：1 成功，2 失败\n  ✗ d/gone.bin: HTTP 404\n  ✗ d/bad.txt: Base64 解码失败: 长度不是 4 的倍数\n"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("错误: 下载过程中有 2 个失败项\n\n")) << r.err;
  // The LFS address is on the API origin: the token goes with it.
  for (auto& q : fake.requests())
    if (q.path == "/lfs/gone") EXPECT_EQ(q.header("Authorization").value_or(""), "Bearer tok");
}

// Every path below `dir` of the working folder with its content (folders and
// links marked), for telling that a run changed nothing there.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out[rel] = "<dir>";
    } else {
      std::ifstream f(it->path(), std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(f), {});
    }
  }
  return out;
}

// A name that may not be written fails that file alone, wherever it stands
// in its listing and whatever else the listing names (files with or without
// their type): nothing is made for it, every other file arrives, the count
// line comes first and the summary counts it with its own line.
TEST_F(Download, ARefusedNameFailsAloneAndTheOthersArrive) {
  TempDir outside;
  fs::create_directories(work.path() / "out");
  file("out/keep.txt", "mine");
  struct Hostile {
    std::string entry;   // as the listing names it ("{d}" is the folder)
    std::string answer;  // the path its own content answer names ("" not fetched)
    std::string line;    // its failure line
  };
  const std::vector<Hostile> kinds = {
      {"README.md", "", "README.md: 拒绝写入 README.md：不在所请求的路径 {d} 之下"},
      {"{d}2/x", "", "{d}2/x: 拒绝写入 {d}2/x：不在所请求的路径 {d} 之下"},
      {"{d}/.git/config", "{d}/.git/config", "{d}/.git/config: 拒绝写入 {d}/.git/config：路径含有 .git 目录"},
      {"{d}/sub/.GiT/hooks/post-checkout", "{d}/sub/.GiT/hooks/post-checkout",
       "{d}/sub/.GiT/hooks/post-checkout: 拒绝写入 {d}/sub/.GiT/hooks/post-checkout：路径含有 .git 目录"},
      {"{d}/evil", "../escaped", "../escaped: 拒绝写入 ../escaped：路径不在目标目录 out 之内"},
      {"{d}/evil", "/tmp/abs-escaped", "/tmp/abs-escaped: 拒绝写入 /tmp/abs-escaped：路径不在目标目录 out 之内"},
      {"{d}/evil", "{d}/../../escaped", "{d}/../../escaped: 拒绝写入 {d}/../../escaped：路径不在目标目录 out 之内"},
      {"{d}/link/x", "{d}/link/x", "{d}/link/x: 拒绝写入 {d}/link/x：路径不在目标目录 out 之内"},
      {"{d}/a.txt", "{d}/b.txt", "{d}/b.txt: 拒绝写入 {d}/b.txt：不在所请求的路径 {d}/a.txt 之下"},
  };
  auto fill = [](std::string text, const std::string& d) {
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, d);
    return text;
  };
  std::mt19937 gen(20261227);
  for (int round = 0; round < 36; ++round) {
    const std::string d = "d" + std::to_string(round);
    const Hostile& h = kinds[round % kinds.size()];
    SCOPED_TRACE(d + ": " + h.entry);
    fs::create_directories(work.path() / "out" / d);
    file("out/" + d + "/f0", "old");
    fs::create_directory_symlink(outside.path(), work.path() / "out" / d / "link");
    std::vector<std::pair<std::string, std::string>> entries;
    const int good = std::uniform_int_distribution<int>(0, 6)(gen);
    for (int k = 0; k < good; ++k) {
      const std::string p = d + "/f" + std::to_string(k);
      entries.emplace_back(p, gen() % 2 ? "blob" : "");
      fake.on("GET", "/g/r/-/git/contents/" + p,
              Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":"TkVX"})"});
    }
    const std::string entry = fill(h.entry, d);
    entries.insert(entries.begin() + std::uniform_int_distribution<int>(0, good)(gen), {entry, ""});
    if (!h.answer.empty())
      fake.on("GET", "/g/r/-/git/contents/" + entry,
              Reply{.body = R"({"type":"blob","path":")" + fill(h.answer, d) + R"(","content":"TkVX"})"});
    typed_tree(d, entries);
    auto expected = snapshot(work.path() / "out");
    for (int k = 0; k < good; ++k) expected[d + "/f" + std::to_string(k)] = "NEW";

    auto r = run({"download", "--files", d, "--local-dir", "out", "-c", std::to_string(1 + round % 4)});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.starts_with(fmt::format("共 {} 个文件待下载\n\n", good + 1))) << r.err;
    EXPECT_NE(r.err.find(fmt::format("\n下载完成：{} 成功，1 失败\n  ✗ {}\n", good, fill(h.line, d))),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.err.ends_with("错误: 下载过程中有 1 个失败项\n\n")) << r.err;
    EXPECT_EQ(snapshot(work.path() / "out"), expected);
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_FALSE(exists("escaped"));
  EXPECT_FALSE(fs::exists("/tmp/abs-escaped"));
}

// Files the listing names are fetched and written one after another as the
// slots free up, not gathered first: when the content of the k-th file is
// asked for, all but the files still in flight are already in place, and
// the temporary files in the folder never outnumber the slots.
TEST_F(Download, EachFileIsWrittenAsItsContentArrives) {
  for (const int slots : {1, 3}) {
    SCOPED_TRACE(slots);
    const std::string d = "s" + std::to_string(slots);
    const int n = 12;
    std::vector<std::pair<std::string, std::string>> entries;
    std::mutex mu;
    std::vector<std::pair<int, int>> seen;  // (k, files in place when k was asked for)
    for (int k = 0; k < n; ++k) {
      const std::string p = d + "/f" + std::to_string(k);
      entries.emplace_back(p, "blob");
      fake.on("GET", "/g/r/-/git/contents/" + p, [&, k, p](const RecordedRequest&) {
        int in_place = 0, temps = 0;
        if (fs::exists(work.path() / "out" / d))
          for (const auto& e : fs::directory_iterator(work.path() / "out" / d)) {
            const std::string name = e.path().filename().string();
            (name.ends_with(".tmp") ? temps : in_place) += 1;
          }
        std::lock_guard lk(mu);
        seen.emplace_back(k, in_place);
        EXPECT_LT(temps, slots);
        return Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":"b2s="})"};
      });
    }
    typed_tree(d, entries);
    auto r = run({"download", "--files", d, "--local-dir", "out", "-c", std::to_string(slots)});
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(n));
    for (const auto& [k, in_place] : seen) EXPECT_GE(in_place, k - (slots - 1)) << "file " << k;
    for (int k = 0; k < n; ++k) EXPECT_EQ(read("out/" + d + "/f" + std::to_string(k)), "ok");
  }
}

// What is only found out when a listed file's content is fetched fails that
// file alone, leaving nothing of it: the request failing, an answer naming
// another file, an answer that is no file. An answer that turns out to be an
// LFS file is streamed from its address.
TEST_F(Download, ListedFilesThatDisappointFailAlone) {
  typed_tree("d",
             {{"d/ok", "blob"}, {"d/gone", "blob"}, {"d/renamed", "blob"}, {"d/dir", "blob"}, {"d/big.bin", "blob"}});
  fake.on("GET", "/g/r/-/git/contents/d/ok", Reply{.body = R"({"type":"blob","path":"d/ok","content":"b2s="})"});
  fake.on("GET", "/g/r/-/git/contents/d/gone", Reply{.status = 500, .body = "down"});
  fake.on("GET", "/g/r/-/git/contents/d/renamed",
          Reply{.body = R"({"type":"blob","path":"d/other","content":"TkVX"})"});
  fake.on("GET", "/g/r/-/git/contents/d/dir", Reply{.body = R"({"type":"tree","path":"d/dir","entries":[]})"});
  lfs("d/big.bin", other_origin() + "/lfs/big");
  fake.on("GET", "/lfs/big", Reply{.body = "LARGE", .content_type = "application/octet-stream"});
  file("d/renamed", "before");
  auto r = run({"download", "--files", "d", "-c", "2"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("共 5 个文件待下载\n\n")) << r.err;
  EXPECT_NE(r.err.find("下载完成：2 成功，3 失败\n  ✗ d/gone: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  ✗ d/renamed: 拒绝写入 d/other：不在所请求的路径 d/renamed 之下\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("  ✗ d/dir: d/dir 不是文件（类型 tree）\n"), std::string::npos) << r.err;
  EXPECT_EQ(read("d/ok"), "ok");
  EXPECT_EQ(read("d/big.bin"), "LARGE");
  EXPECT_EQ(read("d/renamed"), "before");
  EXPECT_EQ(names_in("d"), (std::vector<std::string>{"big.bin", "ok", "renamed"}));
}

// The walk keeps file contents only up to a bound: a requested file whose
// content would pass it is fetched again when it is written, so no more is
// held than the bound and the transfers in flight.
TEST_F(Download, TheWalkHoldsBoundedContent) {
  const std::string raw(6 << 20, 'q');
  std::string b64;  // "qqq" is "cXFx"
  for (std::size_t i = 0; i < raw.size(); i += 3) b64 += "cXFx";
  for (const char* p : {"r1", "r2", "r3"})
    fake.on("GET", std::string("/g/r/-/git/contents/") + p,
            Reply{.body = R"({"type":"blob","path":")" + std::string(p) + R"(","content":")" + b64 + R"("})"});
  auto r = run({"download", "--files", "r1,r2,r3", "--local-dir", "out", "-c", "1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* p : {"r1", "r2", "r3"}) EXPECT_EQ(fs::file_size(work.path() / "out" / p), raw.size()) << p;
  // 8 MiB of Base64 each: two fit the bound of 16 MiB, the third does not.
  EXPECT_EQ(count("/g/r/-/git/contents/r1"), 1u);
  EXPECT_EQ(count("/g/r/-/git/contents/r2"), 1u);
  EXPECT_EQ(count("/g/r/-/git/contents/r3"), 2u);
}

// Three requests at once, never more: the first three meet inside the server
// (a serial walk never lets the second arrive, and the meeting's deadline
// fails the test), and no fourth is in flight beside them.
TEST_F(Download, TheWalkSendsAtMostConcurrencyRequestsAtOnce) {
  std::vector<std::string> entries;
  InFlight in;
  Meeting first_three(3);
  std::atomic<int> arrivals{0};
  std::atomic<bool> met{true};
  for (int i = 0; i < 12; ++i) {
    std::string p = "d/f" + std::to_string(i);
    entries.push_back(p);
    fake.on("GET", "/g/r/-/git/contents/" + p, [&, p](const RecordedRequest&) {
      in.enter();
      if (++arrivals <= 3 && !first_three.arrive()) met = false;
      in.leave();
      return Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":""})"};
    });
  }
  tree("d", entries);
  auto r = run({"download", "--files", "d", "-c", "3"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(met) << "the first three requests never ran at once";
  EXPECT_EQ(in.peak.load(), 3);
  EXPECT_EQ(names_in("d").size(), 12u);
}

// Sixty LFS files on a terminal of 120 columns and 40 rows: the bars keep
// to the screen, each file on one line at most, the rest counted.
TEST_F(Download, ManyBarsStayWithinTheScreen) {
  std::vector<std::string> entries;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "d/file-" + std::to_string(100 + i) + ".bin";
    entries.push_back(name);
    lfs(name, other_origin() + "/lfs/" + std::to_string(i));
    fake.on("GET", "/lfs/" + std::to_string(i), Reply{.body = "LARGE", .content_type = "application/octet-stream"});
  }
  tree("d", entries);
  ScopedTerminalSize size(120, 40);
  auto r = run({"download", "--files", "d"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("d/file-159.bin"), "LARGE");
  TerminalScreen screen(120, 40);
  screen.cursor_to_bottom();
  screen.feed(r.err);
  EXPECT_FALSE(screen.moved_above_top());
  EXPECT_FALSE(screen.wrapped());
  const auto lines = screen.all_lines();
  for (const auto& name : entries) {
    std::size_t seen = 0;
    for (const auto& l : lines) seen += l.find(name + " [") != std::string::npos;
    EXPECT_LE(seen, 1u) << name;
  }
  // The last frame: 38 finished bars and the line that counts the others,
  // then the command's own summary.
  ASSERT_GE(lines.size(), 40u);
  EXPECT_EQ(lines.back(), "下载完成：60 成功，0 失败");
  EXPECT_EQ(lines[lines.size() - 2], "… 另有 22 个文件：22 个完成");
  for (std::size_t k = lines.size() - 40; k < lines.size() - 2; ++k)
    EXPECT_TRUE(lines[k].ends_with("5 B/5 B done")) << lines[k];
}

// A file the walk could not keep is asked for again when it is written, and
// that answer's size is the bar's length, down to one byte: here the big
// file became a one-byte LFS file in between, streamed without a length of
// its own, and its bar ends at 1 B, not at the size the walk was told.
TEST_F(Download, ABarTakesTheSizeOfTheAnswerTheFileIsWrittenFrom) {
  TransferServer storage([](const TransferRequest&, TransferConn& conn) {
    conn.send_text(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n1\r\nZ\r\n0\r\n\r\n");
    conn.close();
  });
  // 17 MiB of Base64, past what the walk keeps: "qqq" is "cXFx".
  std::string b64;
  for (std::size_t i = 0; i < (std::size_t{17} << 20) / 4; ++i) b64 += "cXFx";
  std::atomic<int> asked{0};
  fake.on("GET", "/g/r/-/git/contents/big.bin", [&](const RecordedRequest&) {
    if (++asked == 1)
      return Reply{.body = R"({"type":"blob","path":"big.bin","size":13369344,"content":")" + b64 + R"("})"};
    return Reply{.body =
                     R"({"type":"lfs","path":"big.bin","size":1,"lfs_download_url":")" + storage.url("/o/1") + R"("})"};
  });
  ScopedTerminalSize size(120, 40);
  auto r = run({"download", "--files", "big.bin"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(read("big.bin"), "Z");
  TerminalScreen screen(120, 40);
  screen.cursor_to_bottom();
  screen.feed(r.err);
  EXPECT_EQ(screen.all_lines(),
            (std::vector<std::string>{"共 1 个文件待下载", "big.bin [==============================] 1 B/1 B done",
                                      "下载完成：1 成功，0 失败"}));
}

// How many times `dir` itself is opened for reading while `body` runs (each
// sweep of its leftovers reads it once), seen by an inotify watch.
template <class F>
int folder_reads(const fs::path& dir, F body) {
  const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(in, 0);
  EXPECT_GE(::inotify_add_watch(in, dir.c_str(), IN_OPEN), 0);
  body();
  int reads = 0;
  alignas(inotify_event) char buf[1 << 16];
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
    for (char* at = buf; at < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      reads += (e->mask & IN_ISDIR) && e->len == 0;  // the folder itself, not a file in it
      at += sizeof(inotify_event) + e->len;
    }
  ::close(in);
  return reads;
}

// Files written into one folder sweep it of leftovers once per run, not once
// per file: the folder is read as often for 40 files as for 10, by the file
// download and by the release download of a pattern alike.
TEST_F(Download, AFolderIsSweptOncePerRunWhateverTheNumberOfFiles) {
  std::map<std::pair<std::string, int>, int> reads;
  for (const int n : {10, 40}) {
    const std::string d = "many" + std::to_string(n);
    std::vector<std::pair<std::string, std::string>> entries;
    std::string assets;
    for (int k = 0; k < n; ++k) {
      const std::string p = d + "/f" + std::to_string(k);
      entries.emplace_back(p, "blob");
      fake.on("GET", "/g/r/-/git/contents/" + p,
              Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":"b2s="})"});
      const std::string asset = "a" + std::to_string(k) + ".bin";
      assets += std::string(k ? "," : "") + R"({"name":")" + asset + R"("})";
      fake.on("GET", "/g/r/-/releases/download/v" + std::to_string(n) + "/" + asset, Reply{.body = "A"});
    }
    typed_tree(d, entries);
    fake.on("GET", "/g/r/-/releases/tags/v" + std::to_string(n),
            Reply{.body = R"({"id":"9","tag_name":"v1","assets":[)" + assets + "]}"});
    fs::create_directories(work.path() / "files" / d);
    fs::create_directories(work.path() / "assets" / d);
    reads[{"files", n}] = folder_reads(work.path() / "files" / d, [&] {
      auto r = run({"download", "--files", d, "--local-dir", "files"});
      EXPECT_EQ(r.exit, 0) << r.err;
    });
    reads[{"assets", n}] = folder_reads(work.path() / "assets" / d, [&] {
      auto r = run({"release", "download", "v" + std::to_string(n), "-p", "*", "-o", "assets/" + d});
      EXPECT_EQ(r.exit, 0) << r.err;
    });
    EXPECT_EQ(names_in("files/" + d).size(), static_cast<std::size_t>(n));
    EXPECT_EQ(names_in("assets/" + d).size(), static_cast<std::size_t>(n));
  }
  for (const std::string shape : {"files", "assets"}) {
    SCOPED_TRACE(shape);
    EXPECT_EQ(reads[std::pair(shape, 10)], 1);
    EXPECT_EQ(reads[std::pair(shape, 40)], 1);
  }
}

TEST_F(Download, AWalkFailureEndsBeforeAnythingIsWritten) {
  tree("d", {"d/a", "d/b"});
  blob("d/a", "");
  fake.on("GET", "/g/r/-/git/contents/d/b", Reply{.status = 403, .body = "no"});
  auto r = run({"download", "--files", "d"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(exists("d"));
}

TEST_F(Download, ConcurrencyZeroIsAUsageError) {
  auto r = run({"download", "--files", "a", "-c", "0"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("invalid value '0' for '--concurrency <CONCURRENCY>'"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Download, ArchiveIsWrittenOnlyWhenItIsOne) {
  const std::string gz = std::string("\x1f\x8b\x08\x00", 4) + std::string(100000, 'g');
  fake.on("GET", "/g/r/-/git/archive/HEAD", Reply{.body = gz, .content_type = "application/gzip"});
  auto r = run({"download", "archive"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("r-HEAD.tar.gz"), gz);
  EXPECT_EQ(r.err, "✓ 已下载 archive r-HEAD.tar.gz (97.6 KB)\n");
  EXPECT_EQ(fake.requests().back().header("Authorization").value_or(""), "Bearer tok");

  auto zip = run({"download", "archive", "-o", "out.zip"});
  EXPECT_EQ(zip.exit, 0);
  EXPECT_NE(zip.err.find("⚠ 输出文件后缀表示 zip，但下载内容为 tar.gz：out.zip（文件仍已保存）\n"), std::string::npos)
      << zip.err;

  fake.on("GET", "/g/r/-/git/archive/main/src",
          Reply{.body = "<html>" + std::string(300, 'x'), .content_type = "text/html"});
  auto html = run({"download", "archive", "main", "-p", "//src", "-o", "page.tar.gz"});
  EXPECT_EQ(html.exit, 1);
  EXPECT_EQ(html.err,
            "错误: 下载 archive 失败：响应不是 gzip 或 zip，响应前 200 字节：<html>" + std::string(194, 'x') + "\n\n");
  EXPECT_FALSE(exists("page.tar.gz"));

  fake.on("GET", "/g/r/-/git/archive/empty", Reply{.body = ""});
  auto empty = run({"download", "archive", "empty"});
  EXPECT_EQ(empty.err, "错误: 下载 archive 失败：响应不是 gzip 或 zip，响应前 200 字节：<空响应>\n\n");
  fake.on("GET", "/g/r/-/git/archive/gone", Reply{.status = 500, .body = "broken"});
  auto gone = run({"download", "archive", "gone"});
  EXPECT_EQ(gone.err, "错误: 下载 archive 失败 (HTTP 500): broken\n\n");
  EXPECT_EQ(names_in(), (std::vector<std::string>{"out.zip", "r-HEAD.tar.gz"}));
}

// A local file that cannot be written is the file's failure, whether the
// body came in pieces or in one short run, and the request is not blamed.
TEST_F(Download, ArchiveWriteFailureNamesTheFile) {
  file("plain", "a file, not a folder");
  for (const std::string body :
       {std::string("\x1f\x8b\x08\x00", 4) + std::string(70000, 'g'), std::string("PK\x05\x06")}) {
    SCOPED_TRACE(body.size());
    fake.on("GET", "/g/r/-/git/archive/HEAD", Reply{.body = body, .content_type = "application/gzip"});
    auto r = run({"download", "archive", "-o", "plain/x.tar.gz"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.starts_with("错误: 写文件 plain/x.tar.gz 失败")) << r.err;
    EXPECT_EQ(r.err.find("请求 archive URL 失败"), std::string::npos) << r.err;
  }
  EXPECT_EQ(read("plain"), "a file, not a folder");
}

// -o naming a folder that exists writes the default name inside it (with or
// without a trailing slash); the folder itself is left a folder.
TEST_F(Download, ArchiveIntoAnExistingFolderTakesTheDefaultName) {
  const std::string gz = std::string("\x1f\x8b\x08\x00", 4) + "z";
  fake.on("GET", "/g/r/-/git/archive/v1", Reply{.body = gz, .content_type = "application/gzip"});
  std::filesystem::create_directories(work.path() / "out" / "deeper");
  for (const std::string dir : {"out", "out/deeper/"}) {
    SCOPED_TRACE(dir);
    auto r = run({"download", "archive", "v1", "-o", dir});
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string written = (fs::path(dir) / "r-v1.tar.gz").string();
    EXPECT_EQ(read(written), gz);
    EXPECT_EQ(r.err, "✓ 已下载 archive " + written + " (5 B)\n");
  }
  EXPECT_EQ(names_in("out"), (std::vector<std::string>{"deeper", "r-v1.tar.gz"}));
  EXPECT_EQ(names_in("out/deeper"), (std::vector<std::string>{"r-v1.tar.gz"}));
}

// The default name keeps the first 12 characters of the ref (characters,
// not bytes), so a full commit SHA names its archive by a short one.
TEST_F(Download, ArchiveDefaultNameKeepsTwelveCharactersOfTheRef) {
  const std::string gz = std::string("\x1f\x8b\x08\x00", 4) + "z";
  const std::pair<std::string, std::string> cases[] = {
      {"0123456789abcdef0123456789abcdef01234567", "r-0123456789ab.tar.gz"},
      {"release-2024", "r-release-2024.tar.gz"},
      {"release-2024x", "r-release-2024.tar.gz"},
      {"分支分支分支分支分支分支分支", "r-分支分支分支分支分支分支.tar.gz"},
  };
  for (const auto& [ref, name] : cases) {
    SCOPED_TRACE(ref);
    std::string sent;  // the ref in the request path, bytes outside ASCII escaped
    for (unsigned char ch : ref) sent += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : fmt::format("%{:02X}", ch);
    fake.on("GET", "/g/r/-/git/archive/" + sent, Reply{.body = gz, .content_type = "application/gzip"});
    auto r = run({"download", "archive", ref});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(read(name), gz);
    EXPECT_EQ(r.err, "✓ 已下载 archive " + name + " (5 B)\n");
  }
}

TEST_F(Download, LfsLinkPrintsTheAddressTrimmed) {
  fake.on("GET", "/g/r/-/lfs/abc123", Reply{.body = "  https://cdn/x?sig=1 \n", .content_type = "text/plain"});
  auto r = run({"download", "lfs-link", "abc123", "-n", "my file&.bin"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "https://cdn/x?sig=1\n");
  EXPECT_EQ(fake.requests()[0].query, "name=my+file%26.bin");
}

}  // namespace
}  // namespace quarn::test
