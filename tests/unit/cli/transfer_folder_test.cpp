// Where downloads put their files: names from outside placed inside a local
// folder, refused when they would leave it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/kit/local_folder.h"
#include "support/run_cli.h"
#include "util/error.h"

namespace quarn::cli::transfer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every path below `dir` (folders with a trailing "/"), sorted.
std::vector<std::string> tree_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    out.push_back(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

// A folder that could not be made, or was refused, stays so for the object:
// every path below it fails at once with the same error (its own path named
// in a refusal), even once the obstacle is gone; a new object looks again.
TEST(LocalFolder, AFailedFolderStaysFailedForPathsBelowIt) {
  TempDir outside;
  TempDir t;
  const fs::path out = t.path() / "out";
  fs::create_directories(out);
  touch(out / "a");
  fs::create_directory_symlink(outside.path(), out / "l");
  auto error = [](auto f) -> std::string {
    try {
      f();
    } catch (const Error& e) {
      return e.chain();
    }
    return "<none>";
  };
  LocalFolder folder(out);
  const std::string not_a_folder = "创建目录 " + (out / "a").string() + " 失败: 不是目录";
  EXPECT_EQ(error([&] { folder.place("a/b/c/x"); }), not_a_folder);
  EXPECT_EQ(error([&] { folder.place("l/x"); }), "拒绝写入 l/x：路径不在目标目录 " + out.string() + " 之内");
  fs::remove(out / "a");
  fs::create_directory(out / "a");
  fs::remove(out / "l");
  fs::create_directory(out / "l");
  for (const std::string rel : {"a/b/c/y", "a/z", "a/b/c/d/e/w"}) {
    SCOPED_TRACE(rel);
    EXPECT_EQ(error([&] { folder.place(rel); }), not_a_folder);
    EXPECT_EQ(error([&] { folder.check(rel); }), not_a_folder);
  }
  EXPECT_EQ(error([&] { folder.place("l/m/y"); }), "拒绝写入 l/m/y：路径不在目标目录 " + out.string() + " 之内");
  EXPECT_EQ(tree_of(out), (std::vector<std::string>{"a/", "l/"}));
  LocalFolder again(out);
  EXPECT_EQ(again.place("a/b/c/y"), out / "a/b/c/y");
  EXPECT_EQ(again.place("l/y"), out / "l/y");
}

TEST(LocalFolder, RefusesWhatWouldLeaveTheFolderAndChangesNothing) {
  TempDir outside;
  TempDir t;
  const fs::path out = t.path() / "out";
  fs::create_directories(out / "real");
  fs::create_directory_symlink(outside.path(), out / "away");
  fs::create_directory_symlink(out / "real", out / "near");
  touch(out / "plain");
  struct Case {
    std::string rel;
    std::string error;  // empty: placed
  };
  const std::vector<Case> cases = {
      {"", "拒绝写入 ：路径不在目标目录"},
      {"/etc/x", "拒绝写入 /etc/x：路径不在目标目录"},
      {"../x", "拒绝写入 ../x：路径不在目标目录"},
      {"a/../../x", "拒绝写入 a/../../x：路径不在目标目录"},
      {"a/..", "拒绝写入 a/..：路径不在目标目录"},
      {"away/x", "拒绝写入 away/x：路径不在目标目录"},
      {"away/deep/er/x", "拒绝写入 away/deep/er/x：路径不在目标目录"},
      {"plain/x", "创建目录 " + (out / "plain").string() + " 失败"},
      {"near/x", ""},
      {"real/x", ""},
      {"./new/./deep/x", ""},
  };
  for (const bool make : {false, true}) {
    LocalFolder folder(out);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.rel + (make ? " (place)" : " (check)"));
      const auto before = tree_of(out);
      try {
        fs::path p = make ? folder.place(c.rel) : folder.check(c.rel);
        EXPECT_TRUE(c.error.empty()) << p;
        if (make) {
          EXPECT_TRUE(fs::is_directory(p.parent_path()));
        } else {
          EXPECT_EQ(tree_of(out), before);
        }
      } catch (const Error& e) {
        EXPECT_TRUE(e.message().starts_with(c.error)) << e.message();
        EXPECT_FALSE(c.error.empty()) << e.message();
        EXPECT_EQ(tree_of(out), before);
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A folder looked at once is not taken for granted below where it was seen:
// a link planted deeper still refuses, and what one object saw missing it
// makes (and checks) when asked to place.
TEST(LocalFolder, EachFolderIsJudgedWhereItIsFirstReached) {
  TempDir outside;
  TempDir t;
  LocalFolder folder(t.path());
  EXPECT_EQ(folder.place("a/b/c/f1"), t.path() / "a/b/c/f1");
  fs::create_directory_symlink(outside.path(), t.path() / "a/b/link");
  EXPECT_THROW(folder.check("a/b/link/x/f2"), Error);
  EXPECT_THROW(folder.place("a/b/link/f2"), Error);
  EXPECT_NO_THROW(folder.check("m/n/f3"));
  EXPECT_FALSE(fs::exists(t.path() / "m"));
  EXPECT_NO_THROW(folder.place("m/n/f3"));
  EXPECT_TRUE(fs::is_directory(t.path() / "m/n"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // The current folder as the base keeps the path as written.
  LocalFolder here("");
  EXPECT_EQ(here.check("./x/./y"), fs::path("x/y"));
}

// A deep chain of folders, one file in each, placed through one object: every
// file lands at its path (the cost of this is what the transfer benchmark
// measures).
TEST(LocalFolder, PlacesADeepChainOfFolders) {
  TempDir t;
  LocalFolder folder(t.path() / "out");
  std::string rel;
  for (int i = 0; i < 300; ++i) {
    rel += (i ? "/d" : "d") + std::to_string(i);
    const fs::path p = folder.place(rel + "/f");
    touch(p);
    ASSERT_EQ(p, t.path() / "out" / rel / "f");
  }
  EXPECT_TRUE(fs::exists(t.path() / "out" / rel / "f"));
}

}  // namespace
}  // namespace quarn::cli::transfer
