// The bits a written file ends with: the umask's for a new one, its own for a
// replaced one, exactly the asked ones for the configuration.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "file_facts.h"
#include "support/poll.h"
#include "support/run_cli.h"
#include "support/scoped_umask.h"
#include "util/file_lock.h"
#include "util/mode.h"
#include "util/staged_file.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::names_in;
using test::octal;
using test::slurp;
using test::TempDir;

using test::ScopedUmask;

// A new file gets 0666 less the umask, as any program's new file; a replaced
// file keeps the mode its owner gave it, also through a link; Reset (the
// configuration) always ends 0600. Under 022 a fixed 0644 looks right, so the
// rows run under 077 and 002.
TEST(WriteAtomic, ANewFileTakesTheUmaskAReplacedOneKeepsItsMode) {
  struct Case {
    const char* name;
    std::optional<unsigned> before;  // none: no file yet
    bool through_link;
    ModeOnReplace rule;
    unsigned after_077, after_002;
  };
  const Case cases[] = {
      {"new file", std::nullopt, false, ModeOnReplace::Keep, 0600, 0664},
      {"new file behind a dangling link", std::nullopt, true, ModeOnReplace::Keep, 0600, 0664},
      {"group-readable index", 0640, false, ModeOnReplace::Keep, 0640, 0640},
      {"executable", 0755, false, ModeOnReplace::Keep, 0755, 0755},
      {"through a link", 0640, true, ModeOnReplace::Keep, 0640, 0640},
      {"new configuration", std::nullopt, false, ModeOnReplace::Reset, 0600, 0600},
      {"configuration", 0644, false, ModeOnReplace::Reset, 0600, 0600},
  };
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", umask " + octal(mask));
      TempDir t;
      auto file = t.path() / "index.toml";
      if (c.before) {
        t.write("index.toml", "old\n");
        ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
      }
      auto written = file;
      if (c.through_link) {
        written = t.path() / "link.toml";
        fs::create_symlink("index.toml", written);
      }
      if (c.rule == ModeOnReplace::Reset) write_atomic(written, "new\n", 0600, false, c.rule);
      else write_atomic(written, "new\n");
      EXPECT_EQ(slurp(file), "new\n");
      EXPECT_EQ(octal(mode_of(file)), octal(mask == 077 ? c.after_077 : c.after_002));
    }
  }
}

// The same rule for every writer that asks for it, and for the lock file: the
// bits of open(2), read without changing the umask.
TEST(NewFileMode, IsTheAskedBitsLessTheUmask) {
  struct Case {
    mode_t mask;
    unsigned asked, want;
  } cases[] = {
      {077, 0666, 0600}, {002, 0666, 0664}, {002, 0777, 0775}, {027, 0666, 0640}, {0, 0666, 0666}, {0777, 0666, 0},
  };
  for (const auto& c : cases) {
    ScopedUmask scoped(c.mask);
    EXPECT_EQ(octal(new_file_mode(c.asked)), octal(c.want)) << octal(c.mask) << " " << octal(c.asked);
    EXPECT_EQ(::umask(c.mask), c.mask) << "the umask is left as it was";
  }
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    TempDir t;
    t.write("kept", "x");
    ASSERT_EQ(::chmod((t.path() / "kept").c_str(), 0604), 0);
    const std::string fresh = octal(0666u & ~mask);
    EXPECT_EQ(octal(mode_for_write(t.path() / "kept")), "0604");
    fs::create_symlink("kept", t.path() / "link");
    EXPECT_EQ(octal(mode_for_write(t.path() / "link")), fresh) << "a link is replaced, not kept";
    EXPECT_EQ(octal(mode_for_write(t.path() / "missing")), fresh);
    { FileLock lock(t.path() / "list"); }
    EXPECT_EQ(octal(mode_of(t.path() / "list.lock")), fresh);
    write_file_staged(t.path() / "f", "x");
    EXPECT_EQ(octal(mode_of(t.path() / "f")), fresh);
    write_file_staged(t.path() / "kept", "y");
    EXPECT_EQ(octal(mode_of(t.path() / "kept")), "0604") << "a replaced file keeps its bits";
    write_file_staged(t.path() / "kept", "z", {.mode = 0640, .on_replace = ModeOnReplace::Reset});
    EXPECT_EQ(octal(mode_of(t.path() / "kept")), "0640") << "or gets exactly the mode asked for";
  }
}

}  // namespace
}  // namespace quarn::util
