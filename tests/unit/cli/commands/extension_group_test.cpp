// The extension group's own flows: create, registry validate and refresh,
// preview, the plain browse listing and the registry web page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "../handler_harness.h"
#include "cli/extension/state.h"
#include "support/scoped_umask.h"
#include "util/run_folder.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class ExtGroup : public HandlerTest {
 protected:
  ExtGroup() {
    set("QUARN_EXTENSIONS_DIR", (home.path() / "ext").string());
    set("QUARN_REGISTRY_URL", fake.base_url() + "/registry.toml");
    set("CI", "1");
  }
  ~ExtGroup() override {
    for (auto& [k, v] : saved_)
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    fs::current_path(old_cwd_);
  }
  void set(const std::string& k, const std::string& v) {
    const char* old = std::getenv(k.c_str());
    saved_.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  fs::path old_cwd_ = fs::current_path();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ExtGroup, CreateChecksTheNameAndWritesSixFiles) {
  fs::current_path(home.path());
  const std::pair<std::string, std::string> bad[] = {
      {"foo", "错误: extension 名称必须以 'quarn-' 开头，实际：'foo'\n\n示例：quarnctl ext create quarn-foo\n\n"},
      {"quarn-", "错误: extension 名称缺主体（'quarn-' 后必须至少 1 个字符）\n\n"},
      {"quarn-foo_bar",
       "错误: extension 名称仅支持字母 / 数字 / 短横线，实际：'quarn-foo_bar'\n\n提示：避免 _ . 空格 "
       "等字符（会导致 binary 命名 / git tag / QUARN repo path 问题）\n\n"},
      {"quarn--x", "错误: extension 名称的字母数字部分不能以短横线开头/结尾，实际：'quarn--x'\n\n"},
      {"quarn-x-", "错误: extension 名称的字母数字部分不能以短横线开头/结尾，实际：'quarn-x-'\n\n"},
  };
  for (const auto& [name, err] : bad) EXPECT_EQ(run({"ext", "create", name}).err, err) << name;

  auto r = run({"ext", "create", "  quarn-ok  "});
  ASSERT_EQ(r.exit, 0) << r.err;
  const fs::path target = home.path() / "quarn-ok";
  EXPECT_TRUE(r.out.starts_with("→ 在 " + target.string() + " 创建 quarn-ok 项目...\n✓ 项目骨架已生成（6 个文件）:\n"));
  EXPECT_TRUE(r.out.ends_with("  # 或 push 到 QUARN → 发 release → quarnctl ext install <user>/quarn-ok\n")) << r.out;
  for (const char* f : {"Cargo.toml", ".quarn.yml", ".gitignore", "README.md", "src/main.rs", "LICENSE"})
    EXPECT_TRUE(fs::is_regular_file(target / f)) << f;
  auto cargo = home.read("quarn-ok/Cargo.toml");
  EXPECT_NE(cargo->find("name = \"quarn-ok\""), std::string::npos);
  EXPECT_EQ(cargo->find("{{NAME}}"), std::string::npos);
  EXPECT_NE(home.read("quarn-ok/.quarn.yml")->find("cp target/release/quarn-ok quarn-ok-linux-amd64"),
            std::string::npos);
  EXPECT_NE(home.read("quarn-ok/LICENSE")->find("Apache License"), std::string::npos);

  // A second time it refuses and changes nothing.
  home.write("quarn-ok/Cargo.toml", "mine");
  auto again = run({"ext", "create", "quarn-ok"});
  EXPECT_TRUE(again.err.starts_with("错误: 目标路径已存在：" + target.string())) << again.err;
  EXPECT_EQ(home.read("quarn-ok/Cargo.toml"), "mine");

  // -p is the folder itself.
  ASSERT_EQ(run({"ext", "create", "quarn-ok", "-p", (home.path() / "elsewhere").string()}).exit, 0);
  EXPECT_NE(home.read("elsewhere/Cargo.toml")->find("name = \"quarn-ok\""), std::string::npos);
}

// What create runs left beside the target is cleared once the run that made
// it has ended, whatever process number its name holds; a live run's work
// folder (its lock held), a link and a name of another form are left alone.
TEST_F(ExtGroup, CreateClearsWorkFoldersOfEndedRunsOnly) {
  fs::current_path(home.path());
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const fs::path parent = home.path() / "work", target = parent / "quarn-made";
  struct Case {
    std::string what;
    std::function<fs::path()> leave;  // returns what it left
    bool cleared;
  };
  std::optional<util::RunFolder> live;
  const std::vector<Case> cases = {
      {"an ended run, its pid gone",
       [&] { return home.write(fmt::format("work/.quarn-made.quarn-{}-0badc0de/Cargo.toml", dead), "half"); }, true},
      {"an ended run named for pid 1",
       [&] { return home.write("work/.quarn-made.quarn-1-0badc0de/Cargo.toml", "half"); }, true},
      {"an ended run named for this process",
       [&] { return home.write(fmt::format("work/.quarn-made.quarn-{}-0badc0de/src/main.rs", ::getpid()), "half"); },
       true},
      {"a live run",
       [&] {
         live.emplace(util::WorkArea{parent, ".quarn-made.quarn-", false});
         std::ofstream(live->path() / "Cargo.toml") << "half";
         return live->path() / "Cargo.toml";
       },
       false},
      {"a link named like a work folder",
       [&] {
         home.write("elsewhere/keep", "theirs");
         fs::create_directory_symlink(home.path() / "elsewhere", parent / ".quarn-made.quarn-1-0badc0df");
         return home.path() / "elsewhere/keep";
       },
       false},
      {"a name of another form", [&] { return home.write("work/.quarn-made.quarn-1-0bad/keep", "mine"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    live.reset();
    fs::remove_all(parent);
    fs::remove_all(home.path() / "elsewhere");
    fs::create_directories(parent);
    const fs::path left = c.leave();
    ScopedUmask mask(002);
    auto r = run({"ext", "create", "quarn-made", "--path", target.string()});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(home.read("work/quarn-made/LICENSE")->find("Apache License") != std::string::npos, true);
    EXPECT_EQ(fs::exists(left), !c.cleared) << left;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(parent)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), c.cleared ? 1u : 2u) << fmt::format("{}", fmt::join(names, " "));
    // The project has a new folder's bits, not the work folder's.
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0775u);
  }
  live.reset();
}

constexpr const char* kIndex =
    "# Extension index\n# maintained by hand\n\n[[extension]]\nname = \"quarn-a\"\nrepo = \"o/quarn-a\"\n"
    "description = \"first\"\nofficial = true\nkind = \"binary\"\n# a comment that is dropped\n\n[[extension]]\n"
    "name = \"quarn-b\"\nrepo = \"o/g/quarn-b\"\ndescription = \"second\"\nofficial = false\nkind = \"script\"\n"
    "stars = 1\nlatest_release = \"old\"\n";

TEST_F(ExtGroup, RegistryValidate) {
  auto f = home.write("index.toml", kIndex);
  EXPECT_EQ(run({"ext", "registry", "validate", f.string()}).out, "✓ " + f.string() + " 校验通过，2 个 entry\n");
  EXPECT_EQ(run({"ext", "registry", "validate", (home.path() / "none.toml").string()}).err,
            "错误: 文件不存在：" + (home.path() / "none.toml").string() + "\n\n");
  const std::pair<std::string, std::string> cases[] = {
      {"name = \"x-a\"", "entry #1: name 'x-a' 必须以 'quarn-' 开头"},
      {"repo = \"quarn-a\"", "entry #1 (quarn-a): repo 'quarn-a' 缺 '/' 分隔，应为 'user/repo' 或 'user/group/repo'"},
      {"kind = \"Binary\"", "entry #1 (quarn-a): kind 'Binary' 必须为 'binary' 或 'script'"},
      {"description = \"  \"", "entry #1 (quarn-a): description 不能为空"},
  };
  for (const auto& [line, why] : cases) {
    std::string text = kIndex;
    auto key = line.substr(0, line.find(' '));
    auto at = text.find(key + " = ");
    text.replace(at, text.find('\n', at) - at, line);
    home.write("bad.toml", text);
    EXPECT_EQ(run({"ext", "registry", "validate", (home.path() / "bad.toml").string()}).err,
              "错误: Schema 校验失败：" + (home.path() / "bad.toml").string() + ": " + why + "\n\n")
        << line;
  }
  home.write("dup.toml", std::string(kIndex) +
                             "\n[[extension]]\nname = \"quarn-a\"\nrepo = \"o/x\"\ndescription = "
                             "\"d\"\nofficial = false\nkind = \"binary\"\nmin_quarnctl_version = \"1.0.0\"\n");
  EXPECT_NE(run({"ext", "registry", "validate", (home.path() / "dup.toml").string()})
                .err.find("entry #3: name 'quarn-a' 在 registry 中重复出现（每个 name 必须唯一）"),
            std::string::npos);
  const auto latin1 = home.write("latin1.toml", "# caf\xe9\n");
  EXPECT_EQ(run({"ext", "registry", "validate", latin1.string()}).err,
            "错误: 读文件失败：" + latin1.string() + ": stream did not contain valid UTF-8\n\n");
  home.write("empty.toml", "");
  EXPECT_EQ(run({"ext", "registry", "validate", (home.path() / "empty.toml").string()}).out,
            "✓ " + (home.path() / "empty.toml").string() + " 校验通过，0 个 entry\n");
}

TEST_F(ExtGroup, RegistryRefreshKeepsTheHeaderAndOldValuesOnFailure) {
  auto f = home.write("index.toml", kIndex);
  fake.on("GET", "/o/quarn-a", {.body = R"({"star_count": 42})"});
  fake.on("GET", "/o/quarn-a/-/releases/latest",
          {.body = R"({"tag_name":"v2","published_at":"2026-01-02T00:00:00Z"})"});
  fake.on("GET", "/o/g/quarn-b", {.status = 403, .body = R"({"errmsg":"no"})"});
  auto r = run({"ext", "registry", "refresh", f.string(), "--dry-run"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "✓ refreshed o/quarn-a\n✓ refreshed o/g/quarn-b\n\n--- DRY-RUN: 以下内容将写入 " + f.string() +
          " ---\n# Extension index\n# maintained by hand\n\n\n[[extension]]\nname = \"quarn-a\"\nrepo = "
          "\"o/quarn-a\"\ndescription = \"first\"\nofficial = true\nkind = \"binary\"\nstars = 42\nlatest_release = "
          "\"v2\"\nlatest_release_at = \"2026-01-02T00:00:00Z\"\n\n[[extension]]\nname = \"quarn-b\"\nrepo = "
          "\"o/g/quarn-b\"\ndescription = \"second\"\nofficial = false\nkind = \"script\"\nstars = 1\n"
          "latest_release = \"old\"\n\n");
  EXPECT_NE(r.err.find("⚠ o/g/quarn-b: get_by_id 失败："), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("⚠ o/g/quarn-b: get_latest_release 失败："), std::string::npos);
  EXPECT_EQ(home.read("index.toml"), kIndex);

  // The maintainer's file keeps the mode it had.
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  r = run({"ext", "registry", "refresh", f.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(r.out.ends_with(
      "\n✓ refresh 完成 — 2 个 entry 已刷新（1 个 API 调用失败但已 fallback 保留旧值）\n  文件已写回：" + f.string() +
      "\n"));
  EXPECT_NE(home.read("index.toml")->find("stars = 42"), std::string::npos);
}

// The index at a link (kept in a checkout elsewhere) is rewritten where the
// link leads, and the link stays; a download's -o replaces a link instead.
TEST_F(ExtGroup, RegistryRefreshWritesThroughALinkAtTheFile) {
  auto kept = home.write("checkout/index.toml", kIndex);
  const fs::path link = home.path() / "index.toml";
  fs::create_symlink("checkout/index.toml", link);
  fake.on("GET", "/o/quarn-a", {.body = R"({"star_count": 42})"});
  fake.on("GET", "/o/quarn-a/-/releases/latest", {.body = R"({"tag_name":"v2"})"});
  fake.on("GET", "/o/g/quarn-b", {.body = R"({"star_count": 7})"});
  fake.on("GET", "/o/g/quarn-b/-/releases/latest", {.body = R"({"tag_name":"v3"})"});
  auto r = run({"ext", "registry", "refresh", link.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "checkout/index.toml");
  const auto text = home.read("checkout/index.toml");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("stars = 42"), std::string::npos) << *text;
  EXPECT_NE(text->find("stars = 7"), std::string::npos) << *text;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kept.parent_path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"index.toml"});
}

TEST_F(ExtGroup, PreviewResolvesTheRefAndPrintsTheFile) {
  fake.on("GET", "/o/quarn-x/-/releases/latest", {.body = R"({"tag_name":"v1.0"})"});
  fake.on("GET", "/o/quarn-x/-/git/raw/v1.0/README.md", Reply{.body = "# hello", .content_type = "text/plain"});
  auto r = run({"--domain", "d.example", "ext", "preview", "o/quarn-x"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "📦 source: o/quarn-x (host=d.example, repo=o/quarn-x)\n🔖 ref:    v1.0\n📄 path:   README.md\n"
            "─── README.md (7 bytes) ───\n\n");
  EXPECT_EQ(r.out, "# hello\n");

  fake.on("GET", "/o/quarn-x/-/git/raw/dev/manifest.toml", Reply{.body = "k = 1\n", .content_type = "text/plain"});
  r = run({"--domain", "d.example", "ext", "preview", "https://u:secret@h.example/o/quarn-x@dev", "--file",
           "manifest.toml"});
  EXPECT_EQ(r.exit, 1);  // the "@" of the credentials comes first: no ref, and the path holds "@dev"
  r = run(
      {"--domain", "d.example", "ext", "preview", "https://u:secret@h.example/o/quarn-x", "--file", "manifest.toml"});
  EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
  r = run({"--domain", "d.example", "ext", "preview", "o/quarn-x@dev", "--file", "manifest.toml"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "k = 1\n");
  auto missing = run({"--domain", "d.example", "ext", "preview", "o/quarn-x@dev", "--file", "nope.md"});
  EXPECT_TRUE(missing.err.find("错误: 拉 'nope.md' 失败：o/quarn-x (ref=dev)\n\n提示：\n") != std::string::npos)
      << missing.err;
}

TEST_F(ExtGroup, BrowseWithoutATerminalListsPlainly) {
  fake.on("GET", "/registry.toml",
          {.body = "[[extension]]\nname = \"quarn-a\"\nrepo = \"o/quarn-a\"\ndescription = \"first\"\nofficial = "
                   "true\nkind = \"binary\"\n"});
  home.write("ext/quarn-a/manifest.toml", "x");
  auto r = run({"ext", "browse"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "registry 共 1 个 extension（非 TTY 环境，跳过 TUI）:\n  [✓] quarn-a                   first\n\n提示：交互式 "
      "browse 需要 TTY 终端；脚本场景请用 `quarnctl ext search --json`\n");
  fake.on("GET", "/registry.toml", {.body = "extension = []\n"});
  r = run({"ext", "browse", "--refresh"});
  EXPECT_TRUE(r.err.starts_with("错误: registry 为空，无法 browse。")) << r.err;
}

// The registry is a file from outside: on a terminal each of an entry's fields
// stays on its own labelled line (a line break cannot forge a field), and its
// escapes show; into a pipe the text is exact.
TEST_F(ExtGroup, SearchKeepsEachRegistryFieldOnItsLine) {
  fake.on("GET", "/registry.toml",
          {.body = "[[extension]]\nname = \"quarn-a\"\nrepo = \"o/a\\n    描述: forged\"\n"
                   "description = \"d\\u001b[2J\\r\\nX\"\nofficial = false\nkind = \"bin\\tary\\u009b\"\n"
                   "stars = 3\nlatest_release = \"v1\\nY\"\nlatest_release_at = \"2024\\u001b]0;t\\u0007\"\n"});
  auto tty = run({"ext", "search"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  EXPECT_EQ(tty.out,
            "registry 共 1 个 extension:\n\n  quarn-a\n    仓库: o/a     描述: forged\n    描述: d^[[2J^M X\n"
            "    类型: bin ary<U+009B>\n    ⭐ 3    最新: v1 Y (2024^[]0;t^G)\n\n"
            "提示：quarnctl ext install <NAME>   # 从 registry 解析短名（Phase 5 后续）\n"
            "      quarnctl ext install <REPO>   # 直接走完整路径，立即可用\n");
  auto pipe = run({"ext", "search"});
  ASSERT_EQ(pipe.exit, 0) << pipe.err;
  EXPECT_NE(pipe.out.find("    仓库: o/a\n    描述: forged\n    描述: d\x1b[2J\r\nX\n    类型: bin\tary\xc2\x9b\n"),
            std::string::npos)
      << pipe.out;
}

// The installed list shows a manifest's tag and repository, which came from
// the server: one line each on a terminal.
TEST_F(ExtGroup, InstalledListKeepsEachManifestFieldOnItsLine) {
  home.write("ext/quarn-a/manifest.toml",
             "[extension]\nname = \"quarn-a\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\n"
             "repo = \"a\\n    位置: forged\"\ntag = \"v1\\u001b[8m\\tx\"\n\n[install]\ninstalled_at = \"2024\"\n"
             "binary_path = \"quarn-a\"\n");
  auto tty = run({"ext", "list"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  EXPECT_NE(
      tty.out.find("  quarn-a\n    版本: v1^[[8m x\n    仓库: o/a     位置: forged\n    类型: binary\n    位置: "),
      std::string::npos)
      << tty.out;
  auto pipe = run({"ext", "list"});
  EXPECT_NE(pipe.out.find("    版本: v1\x1b[8m\tx\n    仓库: o/a\n    位置: forged\n"), std::string::npos) << pipe.out;
}

// A queued notice names a tag the server gave: on a terminal it stays one
// line, so a tag cannot add lines of its own below the notice.
TEST_F(ExtGroup, QueuedNoticeStaysOneLine) {
  set("CI", "");
  home.write("ext/state.toml",
             "[updates]\npending_notices = [\"💡 quarn-a 有新版本可用（v1 → v2\\nFAKE\\u001b[2J）\"]\n");
  auto tty = run({"ext", "list"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  EXPECT_EQ(tty.err, "💡 quarn-a 有新版本可用（v1 → v2 FAKE^[[2J）\n（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n");
  home.write("ext/state.toml", "[updates]\npending_notices = [\"v2\\nFAKE\"]\n");
  EXPECT_EQ(run({"ext", "list"}).err, "v2\nFAKE\n（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n");
}

TEST_F(ExtGroup, WebPageOpensTheRegistry) {
  set("QUARN_REGISTRY_WEB_URL", "https://registry.example/page");
  auto opener = home.write("bin/xdg-open", "#!/bin/sh\necho \"$1\" > '" + (home.path() / "opened").string() + "'\n");
  ::chmod(opener.c_str(), 0755);
  set("PATH", (home.path() / "bin").string() + ":" + std::getenv("PATH"));
  auto r = run({"ext", "list", "--web"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "🌐 在浏览器打开 registry 仓库：https://registry.example/page\n");
  EXPECT_EQ(home.read("opened"), "https://registry.example/page\n");
}

}  // namespace
}  // namespace quarn::test
