// The writer of the program's own files (write_atomic) and what a link at a
// target means to each writer: written through, or replaced.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "file_facts.h"
#include "support/poll.h"
#include "support/run_cli.h"
#include "support/scoped_umask.h"
#include "util/error.h"
#include "util/staged_file.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::names_in;
using test::octal;
using test::ScopedUmask;
using test::slurp;
using test::TempDir;

TEST(WriteAtomic, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
  TempDir t;
  fs::create_directories(t.path() / "dotfiles" / "quarn");
  fs::create_directories(t.path() / "home" / ".quarn");
  t.write("dotfiles/quarn/config.toml", "old\n");
  // A relative link, reached through a second, absolute one.
  fs::create_symlink("../../dotfiles/quarn/config.toml", t.path() / "home/.quarn/real-link");
  fs::create_symlink(t.path() / "home/.quarn/real-link", t.path() / "home/.quarn/config.toml");

  write_atomic(t.path() / "home/.quarn/config.toml", "new\n", 0600, true, ModeOnReplace::Reset);
  EXPECT_TRUE(fs::is_symlink(t.path() / "home/.quarn/config.toml"));
  EXPECT_TRUE(fs::is_symlink(t.path() / "home/.quarn/real-link"));
  EXPECT_EQ(slurp(t.path() / "dotfiles/quarn/config.toml"), "new\n");
  EXPECT_EQ(fs::status(t.path() / "dotfiles/quarn/config.toml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The temporary file lived beside the target, and is gone.
  EXPECT_EQ(names_in(t.path() / "dotfiles/quarn"), std::set<std::string>{"config.toml"});
  EXPECT_EQ(names_in(t.path() / "home/.quarn"), (std::set<std::string>{"config.toml", "real-link"}));

  // A dangling link is where the file is made.
  fs::create_symlink("made.toml", t.path() / "dangling");
  write_atomic(t.path() / "dangling", "x", 0644);
  EXPECT_TRUE(fs::is_symlink(t.path() / "dangling"));
  EXPECT_EQ(slurp(t.path() / "made.toml"), "x");

  fs::create_symlink("loop-b", t.path() / "loop-a");
  fs::create_symlink("loop-a", t.path() / "loop-b");
  EXPECT_THROW(write_atomic(t.path() / "loop-a", "x"), Error);
}

// Whatever stands at the target (a link to someone's file, a dangling link,
// a hard link) is replaced, never written through, and lends the new file
// no bits of its own.
TEST(StagedFile, ReplacesWhatStandsAtTheTargetWithoutWritingThroughIt) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&, const fs::path& victim)> plant;
  };
  const Case cases[] = {
      {"link", [](const TempDir& t, const fs::path& v) { fs::create_symlink(v, t.path() / "f"); }},
      {"hard link", [](const TempDir& t, const fs::path& v) { fs::create_hard_link(v, t.path() / "f"); }},
      {"dangling link",
       [](const TempDir& t, const fs::path&) { fs::create_symlink(t.path() / "made-here", t.path() / "f"); }},
  };
  ScopedUmask scoped(022);  // a new file's bits below are 0644
  for (const auto& c : cases) {
    TempDir t;
    auto victim = t.write("victim.txt", "mine\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    c.plant(t, victim);
    write_file_staged(t.path() / "f", "new\n");
    EXPECT_EQ(slurp(victim), "mine\n") << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.path() / "f"))) << c.name;
    EXPECT_EQ(slurp(t.path() / "f"), "new\n") << c.name;
    // A hard link is the file itself, whose bits a replaced file keeps.
    EXPECT_EQ(mode_of(t.path() / "f"), std::string(c.name) == "hard link" ? 0600u : 0644u) << c.name;
    EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"f", "victim.txt"})) << c.name;
  }
}

// A target the user made read-only, or one in a folder that cannot take a
// new file, is refused and keeps its content; nothing is left beside it.
TEST(WriteAtomic, UnwritableTargetIsRefusedAndKept) {
  TempDir t;
  auto file = t.write("ro/config.toml", "keep\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_NE(error_text([&] { write_atomic(file, "lost\n", 0600); }).find("Permission denied"), std::string::npos);
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_EQ(names_in(t.path() / "ro"), std::set<std::string>{"config.toml"});

  fs::create_symlink(file, t.path() / "link.toml");
  EXPECT_THROW(write_atomic(t.path() / "link.toml", "lost\n", 0600), Error);
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_TRUE(fs::is_symlink(t.path() / "link.toml"));

  fs::create_directory(t.path() / "fifo-dir");
  ASSERT_EQ(::mkfifo((t.path() / "fifo-dir/config.toml").c_str(), 0600), 0);
  EXPECT_NE(error_text([&] { write_atomic(t.path() / "fifo-dir/config.toml", "x"); }).find("不是普通文件"),
            std::string::npos);
}

// A file-size limit (ulimit -f) below the new text is an error like a full
// disk, not the end of the program: the old file stays, no temporary is left.
TEST(WriteAtomic, FileSizeLimitIsAnErrorAndKeepsTheFile) {
  TempDir t;
  auto file = t.write("cfg/config.toml", "keep\n");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string text = error_text([&] { write_atomic(file, std::string(64 * 1024, 'x'), 0600); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(text.find("File too large"), std::string::npos) << text;
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_EQ(names_in(t.path() / "cfg"), std::set<std::string>{"config.toml"});
  // Nothing of the limit's signal is left to end the program later.
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGXFSZ), 0);
}

// What a link at the target means is the writer's stated choice: the staged
// writer replaces the link unless told to write through it, and write_atomic
// always writes through it (to the file it leads to, or where a dangling one
// points), keeping the link.
TEST(StagedFile, ALinkAtTheTargetIsReplacedOrWrittenThroughAsAsked) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    bool through;
  };
  const Case cases[] = {
      {"staged, as it comes", [](const fs::path& p) { write_file_staged(p, "new"); }, false},
      {"staged, Replace", [](const fs::path& p) { write_file_staged(p, "new", {.at_link = AtLink::Replace}); }, false},
      {"staged, WriteThrough",
       [](const fs::path& p) { write_file_staged(p, "new", {.at_link = AtLink::WriteThrough}); }, true},
      {"StagedFile, WriteThrough",
       [](const fs::path& p) {
         StagedFile f(p, {.at_link = AtLink::WriteThrough, .gather = true});
         f.write("ne");
         f.write("w");
         f.commit();
       },
       true},
      {"write_atomic", [](const fs::path& p) { write_atomic(p, "new"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    // Behind two links, the second relative and in another folder.
    const auto file = t.write("kept/file", "old");
    fs::create_directory(t.path() / "links");
    fs::create_symlink("../kept/file", t.path() / "links/inner");
    fs::create_symlink(t.path() / "links/inner", t.path() / "target");
    c.write(t.path() / "target");
    EXPECT_EQ(fs::is_symlink(t.path() / "target"), c.through);
    EXPECT_EQ(slurp(t.path() / "target"), "new");
    EXPECT_EQ(slurp(file), c.through ? "new" : "old");
    EXPECT_EQ(names_in(t.path() / "kept"), std::set<std::string>{"file"});
    EXPECT_EQ(names_in(t.path() / "links"), std::set<std::string>{"inner"});

    // A dangling link: the file is made where it points, or in its place.
    fs::create_symlink("made", t.path() / "dangling");
    c.write(t.path() / "dangling");
    EXPECT_EQ(fs::is_symlink(t.path() / "dangling"), c.through);
    EXPECT_EQ(fs::exists(t.path() / "made"), c.through);
    EXPECT_EQ(slurp(t.path() / "dangling"), "new");
  }
  // A loop of links cannot be written through: the staged writer's own error.
  TempDir t;
  fs::create_symlink("b", t.path() / "a");
  fs::create_symlink("a", t.path() / "b");
  EXPECT_EQ(error_text([&] { write_file_staged(t.path() / "a", "x", {.at_link = AtLink::WriteThrough}); }),
            "写文件 " + (t.path() / "a").string() + " 失败: Too many levels of symbolic links");
  EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quarn::util
