// The extension system's pieces on their own: manifest, state trigger,
// registry file, sources, versions and the browse screen's logic.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "cli/extension/listing.h"
#include "cli/extension/manifest.h"
#include "cli/extension/paths.h"
#include "cli/extension/registry.h"
#include "cli/extension/screen.h"
#include "cli/extension/source.h"
#include "cli/extension/state.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/io.h"
#include "util/test_seams.h"
#include "util/text.h"
#include "util/time.h"
#include "util/utf8_seq.h"

namespace quarn::cli::extension {
namespace {

// Gives a test its own extensions root under a temporary folder. Functions such as
// read_extension_manifest take no root and find it through QUARN_EXTENSIONS_DIR, so the variable
// must be set before they are called. The two variables that hold back the daily check are
// cleared, since a build machine may have them set.
class Parts : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QUARN_EXTENSIONS_DIR", (dir.path() / "ext").c_str(), 1);
    ::unsetenv("CI");
    ::unsetenv("QUARN_NO_EXTENSION_NOTICE");
  }
  void TearDown() override {
    ::unsetenv("QUARN_EXTENSIONS_DIR");
    // The daily trigger test installs a lambda that captures its locals by reference; it must be
    // gone before other tests reach the trigger.
    util::seams::set_upgrade_check_starter(nullptr);
  }
  // Runs `fn` and returns the whole chain of an Error it throws. With no throw it returns a marker
  // text, so a comparison with an expected message fails readably. Exceptions of other types pass
  // through and fail the test.
  std::string error_of(auto&& fn) {
    try {
      fn();
    } catch (const Error& e) {
      return e.chain();
    }
    return "<no error>";
  }
  test::TempDir dir;
};

// Holds two things the reader has to drop, `description` and the `[other]` table, and leaves out
// two optional ones, `pinned` and `checksum_sha256`.
constexpr const char* kManifest =
    "[extension]\nname = \"quarn-foo\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\nrepo = \"g/quarn-foo\"\n"
    "tag = \"v1\"\ndescription = \"dropped\"\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"/x\"\n\n[other]\nk = "
    "1\n";

TEST_F(Parts, ManifestReadsDefaultsAndWritesItsFixedLayout) {
  dir.write("ext/quarn-foo/manifest.toml", kManifest);
  auto m = read_extension_manifest("foo");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->extension.pinned);
  EXPECT_FALSE(m->install.checksum_sha256);
  write_extension_manifest(*m, extension_manifest_path("foo"));
  // The layout does not follow the input: `pinned = false` is written out though it was absent,
  // the missing checksum gets no line, and the unknown key and table are gone.
  EXPECT_EQ(*dir.read("ext/quarn-foo/manifest.toml"),
            "[extension]\nname = \"quarn-foo\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\nrepo = "
            "\"g/quarn-foo\"\ntag = \"v1\"\npinned = false\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"/x\"\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ext/quarn-foo/manifest.toml.tmp"));
}

TEST_F(Parts, ManifestErrorsNameTheFileAndTheCause) {
  const std::string path = (dir.path() / "ext/quarn-foo/manifest.toml").string();
  struct Case {
    std::string text, cause;
  };
  // The second case swaps the quoted word, 8 characters with its quotes, so `binary_path` stays as
  // it is; it shows that variants are case-sensitive. The last case lacks fields in both tables
  // and expects `name`, so `[extension]` is judged before `[install]`.
  const Case cases[] = {
      {"[extension]\nname=\"quarn-foo\"\nkind=\"binary\"\nhost=\"h\"\nowner=\"o\"\nrepo=\"r\"\ntag=\"t\"\n",
       "missing field `install`"},
      {std::string(kManifest).replace(std::string(kManifest).find("\"binary\""), 8, "\"Binary\""),
       "unknown variant `Binary`, expected one of `binary`, `script`, `local`"},
      {"[install]\ninstalled_at=\"t\"\nbinary_path=\"b\"\n", "missing field `extension`"},
      {"[extension]\nkind=\"local\"\n[install]\n", "missing field `name`"},
  };
  for (const auto& c : cases) {
    dir.write("ext/quarn-foo/manifest.toml", c.text);
    EXPECT_EQ(error_of([] { read_extension_manifest("foo"); }), "解析 manifest TOML 失败：" + path + ": " + c.cause);
  }
  // A folder where the manifest should be: not installed, no error.
  std::filesystem::remove(dir.path() / "ext/quarn-foo/manifest.toml");
  // The file of the last case had to go first: create_directories fails where a regular file holds
  // the name.
  std::filesystem::create_directories(dir.path() / "ext/quarn-foo/manifest.toml");
  EXPECT_FALSE(read_extension_manifest("foo"));
  // Writing into a missing folder fails and creates nothing.
  ExtensionManifest m;
  auto where = dir.path() / "ext/quarn-none/manifest.toml";
  // rfind from position 0 can match only at the start, so a result of 0 means the message begins
  // with this text. The expected path puts the temporary file in the manifest's own folder;
  // whatever follows the prefix is not compared.
  EXPECT_EQ(error_of([&] {
              write_extension_manifest(m, where);
            }).rfind("写入临时 manifest 失败：" + (dir.path() / "ext/quarn-none/.manifest.toml.quarn-").string(), 0),
            0u);
}

// The state file and the manifest are written through fresh temporary files:
// a link planted at the names of the old fixed ones is never written through
// nor touched.
TEST_F(Parts, StateAndManifestNeverWriteThroughALinkedTemporaryFile) {
  auto victim = dir.write("victim.txt", "mine\n");
  dir.write("ext/quarn-foo/manifest.toml", kManifest);
  // Works only after the manifest above was written, because that created `ext` and
  // `ext/quarn-foo`. Opening either link for writing would truncate the victim.
  std::filesystem::create_symlink(victim, dir.path() / "ext/state.toml.tmp");
  std::filesystem::create_symlink(victim, dir.path() / "ext/quarn-foo/manifest.toml.tmp");
  write_extension_state(ExtensionStateFile{});
  write_extension_manifest(*read_extension_manifest("foo"), extension_manifest_path("foo"));
  EXPECT_EQ(*dir.read("victim.txt"), "mine\n");
  // A state without a check time still gets its table header, and no `last_check_at` line.
  EXPECT_EQ(*dir.read("ext/state.toml"), "[updates]\n");
  EXPECT_TRUE(read_extension_manifest("foo"));
  // The links must still be links: the writers neither replace them by a rename nor clean them up.
  for (const char* tmp : {"ext/state.toml.tmp", "ext/quarn-foo/manifest.toml.tmp"})
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / tmp)) << tmp;
}

// A folder counts by its manifest alone (b) or by its program alone (a). Left out are an empty
// folder, one where a directory has the program's name, one without the `quarn-` prefix and a
// hidden one, though the last two hold a manifest.
TEST_F(Parts, InstalledExtensionsNeedAProgramOrAManifest) {
  dir.write("ext/quarn-b/manifest.toml", kManifest);
  auto p = dir.write("ext/quarn-a/quarn-a", "#!/bin/sh\n");
  ::chmod(p.c_str(), 0755);
  std::filesystem::create_directories(dir.path() / "ext/quarn-empty");
  std::filesystem::create_directories(dir.path() / "ext/quarn-dir/quarn-dir");
  dir.write("ext/other/manifest.toml", kManifest);
  dir.write("ext/.quarn-a.new-1/manifest.toml", kManifest);
  // Names come from the folders with the prefix cut off, not from the manifest, which says
  // quarn-foo in both. They are sorted: b was created first.
  EXPECT_EQ(list_installed_extensions(), (std::vector<std::string>{"a", "b"}));
}

// If a name were accepted, error_of would return its marker, the search would give npos and the
// check would fail. The empty name is refused too, as it would lead to a bare `quarn-` folder.
TEST_F(Parts, ManifestPathsRefuseNamesLeavingTheRoot) {
  for (std::string bad : {"../x", "a/b", ".hidden", "a\\b", ""})
    EXPECT_NE(error_of([&] { extension_manifest_path(bad); }).find("无效的 extension 名称"), std::string::npos) << bad;
}

TEST(UpgradeCheckDue, DayBoundary) {
  const std::int64_t t = util::parse_rfc3339("2026-06-01T00:00:00+00:00")->unix_seconds();
  std::optional<std::string> at = "2026-06-01T00:00:00+00:00";
  // The limit is strict: exactly 86400 seconds after the stamp is not yet due, one second more is.
  EXPECT_FALSE(upgrade_check_due(at, t + 86400));
  EXPECT_TRUE(upgrade_check_due(at, t + 86401));
  // The age is negative here, -5000 seconds, and must not wrap round to a huge unsigned number
  // that would look overdue.
  EXPECT_FALSE(upgrade_check_due(at, t - 5000));  // in the future
  EXPECT_TRUE(upgrade_check_due(std::nullopt, t));
  // An unreadable stamp counts like a missing one, so a damaged state file cannot hold the check
  // back for good.
  EXPECT_TRUE(upgrade_check_due(std::string("yesterday"), t));
}

TEST_F(Parts, DailyTriggerStampsBeforeStartingAndStartsOncePerDay) {
  dir.write("ext/quarn-a/manifest.toml", kManifest);
  int started = 0;
  std::optional<std::string> stamp_seen;
  // The seam stands in for starting a program. Reading the state inside the callback captures what
  // is on disk at the moment of the start, which is how the order of the two steps is observed.
  util::seams::set_upgrade_check_starter([&](const std::string& program) {
    ++started;
    EXPECT_FALSE(program.empty());
    stamp_seen = read_extension_state().updates.last_check_at;
  });
  check_if_needed_detached();
  EXPECT_EQ(started, 1);
  // The temporary folder began without a state file, so a stamp written after the start would
  // leave this empty.
  ASSERT_TRUE(stamp_seen);  // written before the start
  EXPECT_TRUE(util::parse_rfc3339(*stamp_seen));
  EXPECT_TRUE(stamp_seen->ends_with("+00:00"));
  // The stamp of the first call is only moments old, so the check is not due and the count stays
  // at 1.
  check_if_needed_detached();
  EXPECT_EQ(started, 1);

  for (const char* var : {"CI", "QUARN_NO_EXTENSION_NOTICE"}) {
    // A stamp from 2020 makes the check due, so only the variable can hold it back. Its value is
    // "0" on purpose: being set is what counts, not what it says.
    dir.write("ext/state.toml", "[updates]\nlast_check_at = \"2020-01-01T00:00:00+00:00\"\n");
    ::setenv(var, "0", 1);
    check_if_needed_detached();
    ::unsetenv(var);
    EXPECT_EQ(started, 1) << var;
    // A check that is held back leaves the stamp alone, so the next run without the variable is
    // still due.
    EXPECT_EQ(*dir.read("ext/state.toml"), "[updates]\nlast_check_at = \"2020-01-01T00:00:00+00:00\"\n");
  }
}

TEST(RegistryFile, ReadsWritesAndRefuses) {
  auto r = parse_extension_registry(
      "fetched_at = \"x\"\nunknown = 1\n[[extension]]\nname = \"quarn-a\"\nrepo = \"o/quarn-a\"\ndescription = \"d\"\n"
      "official = true\nkind = \"binary\"\nstars = 3\nextra = \"drop\"\n");
  ASSERT_EQ(r.extension.size(), 1u);
  // Unknown keys are dropped at both levels, `unknown` in the file and `extra` in the entry, while
  // a release that was not given gets no line.
  EXPECT_EQ(write_extension_registry(r),
            "fetched_at = \"x\"\n\n[[extension]]\nname = \"quarn-a\"\nrepo = \"o/quarn-a\"\ndescription = \"d\"\n"
            "official = true\nkind = \"binary\"\nstars = 3\n");
  // Empty text is a valid registry without a fetch time, and an empty list is written out as such.
  EXPECT_EQ(write_extension_registry(parse_extension_registry("")), "extension = []\n");
  // In order: `official` missing, `official` as a string, negative stars, and a key given twice.
  for (std::string bad :
       {"[[extension]]\nname=\"a\"\nrepo=\"r\"\ndescription=\"d\"\nkind=\"binary\"\n",
        "[[extension]]\nname=\"a\"\nrepo=\"r\"\ndescription=\"d\"\nofficial=\"true\"\nkind=\"b\"\n",
        "[[extension]]\nname=\"a\"\nrepo=\"r\"\ndescription=\"d\"\nofficial=true\nkind=\"b\"\nstars=-1\n",
        "a = 1\na = 2\n"}) {
    try {
      parse_extension_registry(bad);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      // message() is the outermost text only, so it is the same for the four causes.
      EXPECT_EQ(e.message(), "解析 registry TOML 失败") << bad;
    }
  }
  std::vector<RegistryEntry> two(2);
  two[0].name = two[1].name = "quarn-foo";
  two[1].repo = "second";
  // Of two entries with one name the first wins. The result points into the vector passed in, so
  // it holds only as long as that vector is alive and unchanged.
  EXPECT_EQ(find_registry_entry(two, "quarn-foo"), &two[0]);
  EXPECT_EQ(find_registry_entry(two, "quarn-FOO"), nullptr);
}

TEST(InstallInput, LocalPathsAndSources) {
  // Blanks around the input are ignored, and a letter with a colon counts as a drive, even alone;
  // `1:` below is no drive, and `a/b` is an owner and a repository rather than a path.
  for (std::string local : {".", "..", "./tool", "../x", "/abs/path", "C:\\x", "c:", " ./t "})
    EXPECT_TRUE(is_local_path_input(local)) << local;
  for (std::string other : {"a/b", "quarn-foo", "https://h/o/quarn-x", "1:"})
    EXPECT_FALSE(is_local_path_input(other)) << other;

  // The first path segment is the owner and the rest is the repository, here `group/quarn-foo`;
  // the name is its last segment. The closing slash and `.git` are taken off, and "def" is used
  // only when the input has no host of its own.
  auto s = parse_extension_source("https://host/owner/group/quarn-foo.git/", "def");
  EXPECT_EQ(s.host, "host");
  EXPECT_EQ(s.owner, "owner");
  EXPECT_EQ(s.repo, "group/quarn-foo");
  EXPECT_EQ(s.name, "quarn-foo");
  EXPECT_EQ(format_repo_slug(parse_extension_source("owner//quarn-foo", "def")), "owner/quarn-foo");
  EXPECT_EQ(parse_extension_source("o/quarn-foo", "def").host, "def");
  // Credentials typed into an address are not kept, nor shown in refusals.
  EXPECT_EQ(parse_extension_source("https://user:pw@host:8443/o/quarn-x", "def").host, "host:8443");
  try {
    parse_extension_source("https://user:pw@host", "def");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "URL 缺少仓库路径：https://host");
  }
  // Returns the refusal's message, or a marker when the input parses, so a wrongly accepted input
  // shows up in the mismatch.
  auto msg = [](std::string_view in) {
    try {
      parse_extension_source(in, "def");
    } catch (const Error& e) {
      return e.message();
    }
    return std::string("<parsed>");
  };
  EXPECT_EQ(msg("https:///o/quarn-x"), "URL 缺少域名");
  EXPECT_TRUE(msg("foo").starts_with("输入 'foo' 是短名"));
  EXPECT_TRUE(msg("owner/foo").starts_with("extension 仓库名必须以 'quarn-' 开头，实际：'foo'"));
  // The repository name has the right prefix, so this refusal comes from the check of what follows
  // it: `quarn-..` leaves `..`, which would climb out of a folder.
  EXPECT_TRUE(msg("o/quarn-..").starts_with("无效的 extension 名称 '..'"));
  EXPECT_TRUE(msg("o/quarn-.x").starts_with("无效的 extension 名称 '.x'"));
  // The last segment alone would do; it is the `..` before it that is refused.
  EXPECT_TRUE(msg("o/../quarn-x").starts_with("仓库路径格式错误"));
  EXPECT_EQ(platform_asset_name("quarn-foo"), "quarn-foo-linux-amd64");
}

TEST(SemVerOrder, ComparesLikeSemVer) {
  // Only the sign of the result matters: negative when `a` comes before `b`.
  auto cmp = [](const char* a, const char* b) { return compare_semver(parse_semver(a), parse_semver(b)); };
  EXPECT_EQ(cmp("1.2.0", "1.2.0"), 0);
  EXPECT_LT(cmp("1.2.0", "1.2.1"), 0);
  EXPECT_LT(cmp("1.2.0-beta", "1.2.0"), 0);
  // Numeric parts compare as numbers, 2 before 10; as text "10" would come first.
  EXPECT_LT(cmp("1.0.0-alpha.2", "1.0.0-alpha.10"), 0);
  // A numeric part ranks below one with letters, whatever its value.
  EXPECT_LT(cmp("1.0.0-2", "1.0.0-alpha"), 0);
  EXPECT_LT(cmp("1.9.0", "1.10.0"), 0);
  for (const char* bad : {"v1.3", "1.2", "01.2.3", "1.2.3-", ""})
    EXPECT_THROW(parse_semver(bad), std::runtime_error) << bad;
}

// Unlike parse_semver, this takes a leading `v` or `+`, and gives an empty result instead of
// throwing. It wants exactly three numbers, so a branch name or a pre-release tag has no triple.
TEST(VersionTriple, Parses) {
  using T = std::array<std::uint64_t, 3>;
  EXPECT_EQ(parse_version_triple("v1.2.3"), (T{1, 2, 3}));
  EXPECT_EQ(parse_version_triple("1.2.3"), (T{1, 2, 3}));
  EXPECT_EQ(parse_version_triple("+1.2.3"), (T{1, 2, 3}));
  for (const char* bad : {"V1.2.3", "1.2", "1.2.3.4", "1..3", "main", "v1.2.3-rc1", "-1.2.3"})
    EXPECT_FALSE(parse_version_triple(bad)) << bad;
}

// Builds `n` entries named quarn-e0, quarn-e1 and so on. Entry 3 alone has another description,
// which the filter test searches for.
BrowseState sample(std::size_t n, std::uint16_t height = 24) {
  BrowseState s;
  for (std::size_t i = 0; i < n; ++i) {
    RegistryEntry e;
    e.name = "quarn-e" + std::to_string(i);
    e.repo = "o/quarn-e" + std::to_string(i);
    e.description = i == 3 ? "Special tool" : "desc";
    s.entries.push_back(e);
  }
  s.height = height;
  return s;
}
Key ch(const char* c) { return {KeyCode::Char, c}; }

TEST(BrowseLogic, CursorScrollAndLimits) {
  auto s = sample(30, 10);  // 7 visible rows
  EXPECT_EQ(visible_rows(s), 7u);
  handle_browse_key(s, ch("k"));
  EXPECT_EQ(s.cursor, 0u);
  // Eight steps put the cursor at 8. With 7 rows visible the window must start at 8 - 7 + 1 = 2 to
  // keep it on the last row.
  for (int i = 0; i < 8; ++i) handle_browse_key(s, ch("j"));
  EXPECT_EQ(s.cursor, 8u);
  EXPECT_EQ(s.scroll, 2u);
  handle_browse_key(s, ch("G"));
  EXPECT_EQ(s.cursor, 29u);
  // Same rule at the end of the list: 29 - 7 + 1 = 23.
  EXPECT_EQ(s.scroll, 23u);
  handle_browse_key(s, ch("j"));
  EXPECT_EQ(s.cursor, 29u);
  // One PageUp goes 25 entries, from 29 to 4, and not the 7 visible rows. The cursor is then above
  // the window that began at 23, so the scroll comes down to 4 with it.
  handle_browse_key(s, {KeyCode::PageUp, {}});
  EXPECT_EQ(s.cursor, 4u);
  EXPECT_EQ(s.scroll, 4u);
  handle_browse_key(s, ch("g"));
  EXPECT_EQ(s.cursor + s.scroll, 0u);
  // Even a terminal too low for the rest of the frame keeps one row, so the window is never empty.
  EXPECT_EQ(visible_rows(sample(1, 3)), 1u);
}

TEST(BrowseLogic, FilterModeAndActions) {
  auto s = sample(5);
  // After `/` the letters go into the filter instead of acting as commands. Enter leaves this mode
  // and keeps the filter; Esc leaves it and clears the filter.
  handle_browse_key(s, ch("/"));
  for (const char* c : {"x", "y", "z"}) handle_browse_key(s, ch(c));
  handle_browse_key(s, {KeyCode::Enter, {}});
  EXPECT_EQ(s.filter, "xyz");
  EXPECT_NE(render_browse_screen(s, false).find("无匹配项（filter: xyz）"), std::string::npos);
  // With nothing matched there is no entry under the cursor: the key is ignored, the screen stays
  // open and no action is set.
  EXPECT_FALSE(handle_browse_key(s, ch("i")));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.action));
  handle_browse_key(s, ch("/"));
  handle_browse_key(s, {KeyCode::Esc, {}});
  EXPECT_EQ(s.filter, "");
  EXPECT_FALSE(s.filter_mode);
  handle_browse_key(s, ch("/"));
  for (const char* c : {"S", "P", "E", "C"}) handle_browse_key(s, ch(c));  // matches the description, any case
  handle_browse_key(s, {KeyCode::Enter, {}});
  // The indices count in `entries`, not in the rows shown, so the one visible row stands for entry
  // 3.
  EXPECT_EQ(filtered_browse_indices(s), (std::vector<std::size_t>{3}));
  // A true result ends the screen, and what to do next is left in `action`. The install must name
  // the entry behind the filtered row, quarn-e3, and not entry 0.
  EXPECT_TRUE(handle_browse_key(s, ch("i")));
  ASSERT_TRUE(std::holds_alternative<BrowseInstall>(s.action));
  EXPECT_EQ(std::get<BrowseInstall>(s.action).name, "quarn-e3");
  // Ctrl-C leaves only in filter mode; q leaves outside it.
  auto t = sample(2);
  EXPECT_FALSE(handle_browse_key(t, {KeyCode::CtrlC, {}}));
  EXPECT_TRUE(handle_browse_key(t, ch("q")));
  auto u = sample(2);
  handle_browse_key(u, ch("/"));
  EXPECT_FALSE(handle_browse_key(u, ch("q")));
  EXPECT_EQ(u.filter, "q");
  EXPECT_TRUE(handle_browse_key(u, {KeyCode::CtrlC, {}}));
}

TEST(BrowseLogic, FramesFitTheWidthAndKeysDecode) {
  auto s = sample(3);
  s.width = 20;
  s.height = 6;
  std::string f = render_browse_screen(s, true);
  // The frame is wrapped in the terminal's synchronized output mode, so the clearing and redrawing
  // appear as one step without flicker.
  EXPECT_TRUE(f.starts_with("\x1b[?2026h\x1b[2J"));
  EXPECT_TRUE(f.ends_with("\x1b[?2026l"));
  EXPECT_NE(f.find(fit_to_width(" quarnctl ext browse · 3 entries ", 20)), std::string::npos);
  EXPECT_EQ(fit_to_width("αβγ", 2), "αβ");
  EXPECT_EQ(fit_to_width("ab", 4), "ab  ");
  // Eight keys from one buffer. The third escape character is followed by a carriage return, which
  // starts no sequence, so it is the Esc key and Enter still comes through. The last key is two
  // bytes in UTF-8 but a single key.
  auto keys = decode_keys("j\x1b[A\x1b[6~\x1b\r\x7f\x03é");
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[1].code, KeyCode::Up);
  EXPECT_EQ(keys[2].code, KeyCode::PageDown);
  EXPECT_EQ(keys[3].code, KeyCode::Esc);
  EXPECT_EQ(keys[4].code, KeyCode::Enter);
  EXPECT_EQ(keys[5].code, KeyCode::Backspace);
  EXPECT_EQ(keys[6].code, KeyCode::CtrlC);
  EXPECT_EQ(keys[7].text, "é");
}

// Each row of a frame: what follows its cursor move up to the next one.
std::vector<std::string> frame_rows(const std::string& frame) {
  static const std::regex move("\x1b\\[[0-9]+;1H");
  std::vector<std::string> rows;
  // npos means that no cursor move was seen yet; what stands before the first one, the frame's
  // start and the clearing, belongs to no row.
  std::size_t from = std::string::npos;
  for (std::sregex_iterator it(frame.begin(), frame.end(), move), end; it != end; ++it) {
    auto at = static_cast<std::size_t>(it->position());
    if (from != std::string::npos) rows.push_back(frame.substr(from, at - from));
    from = at + static_cast<std::size_t>(it->length());
  }
  // The last row has no move after it and runs to the end, so it still carries the frame's closing
  // sequence.
  if (from != std::string::npos) rows.push_back(frame.substr(from));
  return rows;
}

// Rows are fitted by the columns a terminal gives them: a row one column too
// wide wraps and pushes the header off the screen.
TEST(BrowseLogic, EveryRowIsExactlyTheTerminalWidth) {
  struct Case {
    const char* name;
    std::uint16_t width, height;
    bool filter_mode;
    std::string filter, description;
  };
  // Wide characters take two columns, so bytes, characters and columns all differ here. The fourth
  // description needs 40 + 10 × 2 = 60 columns in a terminal of 50 and has to be cut.
  const Case cases[] = {
      {"filter mode footer", 60, 8, true, "", "desc"},
      {"filter mode with a wide filter", 40, 8, true, "工具", "中文工具说明"},
      {"plain footer, narrow", 30, 8, false, "", "desc"},
      {"wide description", 50, 8, false, "", std::string(40, 'x') + "中文描述很长很长很长"},
      {"no match, wide filter", 24, 6, false, "没有这个", "desc"},
  };
  for (const auto& c : cases) {
    auto s = sample(3, c.height);
    s.width = c.width;
    for (auto& e : s.entries) e.description = c.description;
    s.entries[0].stars = 7;
    s.filter_mode = c.filter_mode;
    s.filter = c.filter;
    auto rows = frame_rows(render_browse_screen(s, true));
    // One row for each terminal line, blank ones included.
    ASSERT_EQ(rows.size(), c.height) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(util::display_width(rows[i]), c.width) << c.name << ", row " << i << ": " << rows[i];
  }
}

// An entry row: the description, a blank, then the stars and release pieces,
// each with a blank of its own.
TEST(BrowseLogic, EntryRowSpacesTheStarsAndReleaseFromTheDescription) {
  auto s = sample(3, 8);
  s.width = 60;
  s.entries[0].description = "D0";
  s.entries[0].stars = 7;
  s.entries[0].latest_release = "v1";
  s.entries[1].description = "D1";
  s.entries[1].latest_release = "v2";
  const std::string frame = render_browse_screen(s, true);
  // Two blanks stand before the star: the one after the description and the star's own. The second
  // entry has no stars, and the missing piece leaves no gap behind.
  for (const char* want : {"> [ ] quarn-e0               D0  ⭐7 v1", "  [ ] quarn-e1               D1  v2"})
    EXPECT_NE(frame.find(want), std::string::npos) << want << "\n" << frame;
}

// What a row draws once the screen's own sequences around it are taken off:
// at most one opening colour, then the text, a reset and the frame's end.
std::string drawn_text(std::string row) {
  // Stops after one colour, so a sequence that came in with the text stays in the result and
  // control_in can find it.
  for (const char* open : {"\x1b[7m", "\x1b[90m"})
    if (row.starts_with(open)) {
      row.erase(0, std::strlen(open));
      break;
    }
  // The order matters: on the last row the frame's end stands after the reset, so it has to go
  // first for the reset to be at the end.
  for (const char* close : {"\x1b[?2026l", "\x1b[0m"})
    if (row.ends_with(close)) row.erase(row.size() - std::strlen(close));
  return row;
}

// What in `text` a terminal could read as a control: a C0, DEL or C1
// character, or a byte outside valid UTF-8 (a lone 0x9B is an 8-bit CSI to
// some terminals). Empty when there is none.
std::string control_in(const std::string& text) {
  // Invalid bytes are ruled out first, so the loop decodes valid text only. next_code_point moves
  // `i` on, which is why the loop has no step of its own. An escape character gives "U+001B".
  if (util::repair_utf8(text) != text) return "invalid UTF-8";
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = util::next_code_point(text, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return fmt::format("U+{:04X}", static_cast<unsigned>(cp));
  }
  return {};
}

// Names, descriptions and releases come from whoever publishes an extension:
// none of their bytes may drive the terminal or move a row.
TEST(BrowseLogic, RegistryTextCannotDriveTheTerminalOrBreakARow) {
  const std::pair<const char*, std::string> hostile[] = {
      {"clear screen", "a\x1b[2Jb"},
      {"cursor move", "a\x1b[5;1Hb"},
      {"colour that ends the reverse bar", "a\x1b[0m\x1b[31mb"},
      {"window title, BEL", "a\x1b]0;owned\x07b"},
      {"window title, ST", "a\x1b]2;owned\x1b\\b"},
      {"carriage return", "abc\rX"},
      {"line break", "a\nb"},
      {"tab", "a\tb"},
      {"backspace and DEL", "ab\b\x7f"},
      {"8-bit CSI", "a\u009b2Jb"},
      {"8-bit CSI, lone byte", "a\x9b?25lb"},
      {"invalid UTF-8", "a\xe4\xb8!\xff"},
  };
  for (const auto& [what, text] : hostile) {
    auto s = sample(3, 7);
    s.width = 50;
    for (auto& e : s.entries) {
      e.name = "quarn-" + text;
      e.description = text + " 说明";
      e.latest_release = text;
      e.stars = 3;
    }
    auto in_filter_mode = s;
    in_filter_mode.filter_mode = true;
    in_filter_mode.filter = text;
    auto no_match = s;
    // The entries contain `text` itself; the added "zz" makes sure none matches, so the screen
    // draws its no-match line with the filter in it.
    no_match.filter = text + "zz";
    for (const auto* st : {&s, &in_filter_mode, &no_match}) {
      auto rows = frame_rows(render_browse_screen(*st, true));
      // The cursor move in the list has the very form frame_rows splits at, so one that got
      // through unchanged would show as an extra row.
      EXPECT_EQ(rows.size(), st->height) << what;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string t = drawn_text(rows[i]);
        EXPECT_EQ(control_in(t), "") << what << ", row " << i << ": " << util::debug_quote(rows[i]);
        EXPECT_EQ(util::display_width(t), st->width) << what << ", row " << i << ": " << util::debug_quote(rows[i]);
      }
    }
  }
  // Tabs and line breaks read as spaces; other controls in their visible form.
  auto s = sample(1);
  s.entries[0].description = "one\ntwo\tthree\rfour\x1b[2J";
  EXPECT_NE(render_browse_screen(s, false).find("one two three^Mfour^[[2J"), std::string::npos);
}

TEST(BrowseLogic, FitToWidthCountsColumns) {
  // "输入字符" in 5 columns: two characters take 4, a third would need 6, so a blank fills the fifth.
  // `in` and `out` run in parallel and must be kept in step.
  const std::pair<std::string, std::size_t> in[] = {{"输入字符", 5}, {"a输", 2}, {"αβγ", 2}, {"ab", 4},
                                                    {"⭐12", 3},      {"", 2},    {"abc", 0}};
  const std::string out[] = {"输入 ", "a ", "αβ", "ab  ", "⭐1", "  ", ""};
  for (std::size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(fit_to_width(in[i].first, in[i].second), out[i]) << i;
}

}  // namespace
}  // namespace quarn::cli::extension
