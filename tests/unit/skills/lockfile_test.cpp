// The shared skill lock file: reading with its version check, the exact text
// written, and other tools' data carried through untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "skills/lockfile.h"
#include "support/run_cli.h"
#include "support/scoped_umask.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

// Returns the whole chain of the refusal, outer message first. The text "<read>" matches no
// expected message, so input that is wrongly accepted fails the caller's comparison. Each call
// writes lock.json anew, which lets one folder serve many inputs.
std::string read_error(const test::TempDir& dir, const std::string& text) {
  auto p = dir.write("lock.json", text);
  try {
    read_lockfile(p);
  } catch (const Error& e) {
    return e.chain();
  }
  return "<read>";
}

// Fixed values with no clock read, so the written text can be spelled out byte for byte and a
// decoded entry can be compared with == against a fresh call.
QuarnSkillEntry sample_entry() {
  QuarnSkillEntry e;
  e.source = "o/g/r";
  e.sourceType = "quarn";
  e.sourceUrl = "https://h/o/g/r.git";
  e.host = "h";
  e.ref = "v1";
  e.skillRoot = "skills/a";
  e.skillPath = "skills/a/SKILL.md";
  e.files = {FileEntry{"SKILL.md", "s1", 10}};
  e.installedAt = "2026-01-01T00:00:00+00:00";
  e.updatedAt = "2026-01-01T00:00:00+00:00";
  e.installedAgents = {"claude-code"};
  e.installMode = "symlink";
  return e;
}

TEST(Lockfile, AbsentFileIsVersionThreeAndEmpty) {
  test::TempDir dir;
  auto lock = read_lockfile(dir.path() / "none.json");
  EXPECT_EQ(lock.version, 3u);
  EXPECT_TRUE(lock.skills.empty());
  // Even an empty lock writes both fields, version first, with `{}` on one line and no newline
  // after the last brace.
  EXPECT_EQ(render_lockfile(lock), "{\n  \"version\": 3,\n  \"skills\": {}\n}");
}

TEST(Lockfile, WritesTheExactTextAndKeepsOtherToolsData) {
  test::TempDir dir;
  // The keys arrive out of order on purpose: top level as dismissed, skills, version, and inside
  // "theirs" as z, sourceType, a. The expected text below shows what the writer reorders.
  auto p = dir.write("lock.json", R"({"dismissed":{"x":true},"skills":{"theirs":{"z":1,"sourceType":"github","a":[]}},)"
                                  R"("version":2,"lastSelectedAgents":["cursor"]})");
  auto lock = read_lockfile(p);
  // An older version is kept as read. Adding an entry and writing must not raise it to 3, and the
  // text below still says 2.
  EXPECT_EQ(lock.version, 2u);
  serialize_skill_entry(lock, "mine", sample_entry());
  write_lockfile(p, lock);
  // Version and skills lead, and the unknown top-level keys follow. Skill names and the keys
  // inside a member come out sorted, so "mine" precedes "theirs", and the entry's fields run from
  // files to updatedAt instead of in the order sample_entry sets them. An empty array stays `[]`.
  EXPECT_EQ(*dir.read("lock.json"),
            "{\n  \"version\": 2,\n  \"skills\": {\n    \"mine\": {\n      \"files\": [\n        {\n"
            "          \"path\": \"SKILL.md\",\n          \"sha\": \"s1\",\n          \"size\": 10\n        }\n"
            "      ],\n      \"host\": \"h\",\n      \"installMode\": \"symlink\",\n"
            "      \"installedAgents\": [\n        \"claude-code\"\n      ],\n"
            "      \"installedAt\": \"2026-01-01T00:00:00+00:00\",\n      \"ref\": \"v1\",\n"
            "      \"skillPath\": \"skills/a/SKILL.md\",\n      \"skillRoot\": \"skills/a\",\n"
            "      \"source\": \"o/g/r\",\n      \"sourceType\": \"quarn\",\n"
            "      \"sourceUrl\": \"https://h/o/g/r.git\",\n      \"updatedAt\": \"2026-01-01T00:00:00+00:00\"\n"
            "    },\n    \"theirs\": {\n      \"a\": [],\n      \"sourceType\": \"github\",\n      \"z\": 1\n    }\n"
            "  },\n  \"dismissed\": {\n    \"x\": true\n  },\n  \"lastSelectedAgents\": [\n    \"cursor\"\n  ]\n}");
  auto again = read_lockfile(p);
  ASSERT_EQ(own_skill_entries(again).size(), 1u);
  // The round trip must give back an equal entry, so a field that is written but not decoded, or
  // the other way round, shows up here.
  EXPECT_EQ(own_skill_entries(again)[0].second, sample_entry());
  // Ownership is decided by sourceType: "quarn" is ours, while "github" leaves the entry to its
  // own tool although it sits in the same map.
  EXPECT_FALSE(is_own_skill_entry(again.skills.at("theirs")));
}

// A new lock file is 0666 less the umask; a rewrite keeps the bits it had.
TEST(Lockfile, ANewFileTakesTheUmaskARewrittenOneKeepsItsMode) {
  namespace fs = std::filesystem;
  // perms::mask covers 07777, so a stray setuid, setgid or sticky bit would also make the
  // comparison fail.
  auto mode_of = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask); };
  // The two masks give different new files: 0666 less 077 is 0600, and 0666 less 002 is 0664. A
  // writer with a fixed mode could satisfy at most one of them.
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    test::ScopedUmask scoped(mask);
    // A fresh folder in each round makes the first write create the file; in a shared one, the
    // second round would test a rewrite instead.
    test::TempDir dir;
    const fs::path p = dir.path() / "lock.json";
    Lockfile lock;
    serialize_skill_entry(lock, "mine", sample_entry());
    write_lockfile(p, lock);
    EXPECT_EQ(mode_of(p), 0666u & ~mask) << std::oct << mask;
    // 0640 is neither 0600 nor 0664, so finding it after the second write proves the mode was
    // carried over from the old file and not worked out from the umask again.
    fs::permissions(p, fs::perms(0640));
    serialize_skill_entry(lock, "other", sample_entry());
    write_lockfile(p, lock);
    EXPECT_EQ(mode_of(p), 0640u) << std::oct << mask;
  }
}

TEST(Lockfile, RefusesWhatItCannotRead) {
  test::TempDir dir;
  // A version above 3 in otherwise good JSON gets its own message with a hint to upgrade, not the
  // parse failure that the inputs below share.
  EXPECT_EQ(read_error(dir, R"({"version":4,"skills":{}})"),
            "lockfile version=4 不支持（本工具最高支持 v3）\n\n提示：升级 quarnctl 或暂用其它支持新版本的工具");
  // The version must be a whole number that fits 32 bits: 4294967296 is 2^32, which would wrap to
  // 0 and slip under the limit of 3 if it were cut down. An empty file is refused too, unlike an
  // absent one, which reads as an empty lock. Text after the closing brace and a top-level array
  // also fail.
  for (const char* bad : {R"({"version":3.0,"skills":{}})", R"({"version":-1,"skills":{}})",
                          R"({"version":"3","skills":{}})", R"({"version":4294967296,"skills":{}})", R"({"version":3})",
                          R"({"version":3,"version":3,"skills":{}})", "", R"({"version":3,"skills":{}} x)", "[]"}) {
    std::string e = read_error(dir, bad);
    // rfind with position 0 can match only at the start, so this is a prefix test; the detail
    // after the prefix varies by input.
    EXPECT_EQ(e.rfind("解析 lockfile JSON 失败：", 0), 0u) << bad << " → " << e;
  }
  EXPECT_NE(read_error(dir, R"({"version":3})").find("missing field `skills`"), std::string::npos);
  EXPECT_NE(read_error(dir, R"({"version":3,"version":3,"skills":{}})").find("duplicate field `version`"),
            std::string::npos);
}

TEST(Lockfile, OwnEntriesThatDoNotDecodeAreSkippedNotLost) {
  test::TempDir dir;
  auto p = dir.write("lock.json", R"({"version":3,"skills":{"bad":{"sourceType":"quarn"},"x":"str"}})");
  auto lock = read_lockfile(p);
  // "bad" claims to be ours but lacks the other fields, so decoding drops it without an error. "x"
  // is a string, not an object, and so has no sourceType to claim it.
  EXPECT_TRUE(own_skill_entries(lock).empty());
  // The pairs are chosen without decoding, so "bad" is counted here while "x" is not. The gap
  // between the two calls is how an undecodable entry can still be noticed.
  EXPECT_EQ(own_skill_pairs(lock).size(), 1u);
  write_lockfile(p, lock);
  EXPECT_NE(dir.read("lock.json")->find("\"bad\": {\n      \"sourceType\": \"quarn\"\n    }"), std::string::npos);
}

// Other tools' writers emit lone surrogate escapes: such a file reads, its
// own entries decode, and a write gives back the other tool's keys and
// strings as written.
TEST(Lockfile, LoneSurrogatesOfOtherToolsAreReadAndWrittenBackAsWritten) {
  test::TempDir dir;
  auto p = dir.write("lock.json", R"({"version":3,"skills":{"th\ud800em":{"sourceType":"js","n":"a\ud800b",)"
                                  R"("l":["\udc00"],"\udfffk":1}},"seen":"\ud83d"})");
  auto lock = read_lockfile(p);
  ASSERT_EQ(lock.skills.size(), 1u);
  // In memory a lone surrogate reads as U+FFFD, the bytes EF BF BD. The literal is split before
  // "b" because a hex escape takes in every hex digit after it, and \xBDb would be a single
  // escape.
  EXPECT_EQ(lock.skills.begin()->second["n"].as_string(),
            "a\xEF\xBF\xBD"
            "b");
  serialize_skill_entry(lock, "mine", sample_entry());
  write_lockfile(p, lock);
  const std::string text = *dir.read("lock.json");
  // The original escapes come back although the value in memory shows only U+FFFD, so the writer
  // cannot work from the decoded string alone. Both keys and values, including one nested in an
  // array, keep their text.
  EXPECT_NE(text.find("\"th\\ud800em\": {\n      \"l\": [\n        \"\\udc00\"\n      ],\n      \"n\": "
                      "\"a\\ud800b\",\n      \"sourceType\": \"js\",\n      \"\\udfffk\": 1\n    }"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"seen\": \"\\ud83d\"\n}"), std::string::npos) << text;
  ASSERT_EQ(own_skill_entries(read_lockfile(p)).size(), 1u);
}

// Keys that differ only in their lone surrogates read alike here, but are
// distinct keys to the tools that write them: neither is lost. A key repeated
// (however escaped) is still one key.
TEST(Lockfile, KeysThatDifferOnlyInLoneSurrogatesStayDistinct) {
  test::TempDir dir;
  auto p =
      dir.write("lock.json", R"({"version":3,"skills":{"\ud800k":{"sourceType":"js","v":1},)"
                             R"("\ud801k":{"sourceType":"js","v":2,"m":{"\udc00":1,"\udc01":2,"\udc00":3}},)"
                             R"("\ud801\u006b":{"sourceType":"js","v":3,"m":{"\udc00":1,"\udc01":2,"\udc00":3}}}})");
  auto lock = read_lockfile(p);
  serialize_skill_entry(lock, "mine", sample_entry());
  write_lockfile(p, lock);
  const std::string text = *dir.read("lock.json");
  EXPECT_NE(text.find("\"\\ud800k\": {\n      \"sourceType\": \"js\",\n      \"v\": 1\n    }"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"\\ud801k\": {\n      \"m\": {\n        \"\\udc00\": 3,\n        \"\\udc01\": 2\n      },\n"
                      "      \"sourceType\": \"js\",\n      \"v\": 3\n    }"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\"\\ud801\\u006b\""), std::string::npos) << "a repeat of \\ud801k: " << text;
  EXPECT_EQ(read_lockfile(p).skills.size(), 3u);
}

// A member of another tool may hold very many keys; rewriting the file stays
// a pass over them (repeats found by sorting, equal entries compared without
// a search per key), and a repeated key keeps its first text and last value.
TEST(Lockfile, RewritingAMemberOfManyKeysStaysLinear) {
  test::TempDir dir;
  // With 200000 keys, comparing each with every other would take about 2 × 10^10 steps, against
  // one sort and one pass.
  constexpr int kKeys = 200000;
  std::string theirs = R"({"sourceType":"other","\u0061":"first")";
  // Counting down keeps the input far from sorted order, so the sorted output cannot come from the
  // order of arrival.
  for (int i = kKeys; i > 0; --i) theirs += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  theirs += R"(,"a":"last","k7":"again"})";
  auto p = dir.write("lock.json", R"({"version":3,"skills":{"theirs":)" + theirs + "}}");
  auto lock = read_lockfile(p);
  serialize_skill_entry(lock, "mine", sample_entry());
  write_lockfile(p, lock);
  const std::string text = *dir.read("lock.json");
  EXPECT_NE(text.find("\"theirs\": {\n      \"\\u0061\": \"last\",\n      \"k1\": 1,\n      \"k10\": 10,\n"),
            std::string::npos)
      << text.substr(0, 400);
  EXPECT_NE(text.find("\n      \"k7\": \"again\",\n      \"k70\": 70,\n"), std::string::npos);
  EXPECT_EQ(text.find("\"k7\": 7,"), std::string::npos);
  EXPECT_EQ(text.find("\"a\":"), std::string::npos) << "the repeat keeps the first key text";
  // The two extra keys are sourceType and "a"; the repeats of "a" and k7 add nothing, which gives
  // 200002.
  EXPECT_EQ(read_lockfile(p).skills.at("theirs").as_object().size(), std::size_t{kKeys} + 2);
}

// Reading a path no write can land on gives an empty lock file; taking the
// lock to change it fails then, before a command changes anything.
TEST(Lockfile, TheLockIsRefusedWhereTheWriteCannotLand) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  auto at = [&](const char* name) { return dir.path() / name; };
  // A relative target is resolved from the folder the link is in, so self.json leads to itself,
  // and a.json and b.json below lead to each other. Neither chain ends at a file.
  fs::create_symlink("self.json", at("self.json"));
  fs::create_symlink(dir.path() / "missing/folder/lock.json", at("dangling.json"));
  fs::create_symlink("a.json", at("b.json"));
  fs::create_symlink("b.json", at("a.json"));
  dir.write("readonly.json", R"({"version":3,"skills":{}})");
  // The folder stays writable, so a rename over this file could succeed. The refusal expected
  // below must therefore come from the mode of the file itself.
  fs::permissions(at("readonly.json"), fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink("readonly.json", at("to-readonly.json"));
  fs::create_directories(at("folder.json"));
  dir.write("a-file", "x");
  // The target treats a regular file as a folder, which fails with a different cause from a folder
  // that is merely absent.
  fs::create_symlink(dir.path() / "a-file/lock.json", at("under-a-file.json"));
  struct Case {
    const char* name;
    const char* cause;
  } refused[] = {
      {"self.json", "Too many levels of symbolic links"},
      {"a.json", "Too many levels of symbolic links"},
      {"dangling.json", "No such file or directory"},
      {"readonly.json", "Permission denied"},
      {"to-readonly.json", "Permission denied"},
      {"under-a-file.json", "Not a directory"},
      {"folder.json", "不是普通文件"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto p = at(c.name);
    // The other four paths have no file at their end and read as if absent. The two read-only
    // names reach a real file that holds no skills, so an empty result would prove nothing for
    // them.
    if (std::string(c.name) != "folder.json" && std::string(c.name) != "readonly.json" &&
        std::string(c.name) != "to-readonly.json")
      EXPECT_TRUE(read_lockfile(p).skills.empty());
    try {
      // Taking the lock must throw by itself, before any write is tried. ADD_FAILURE does not
      // leave the function, so the remaining cases still run.
      LockfileLock held(p);
      ADD_FAILURE() << "taken";
    } catch (const Error& e) {
      // For a link, the message names the path the caller gave and not the target, so
      // to-readonly.json is reported under its own name.
      EXPECT_EQ(e.chain(), "原子重命名 lockfile 失败：" + p.string() + ": 无法写入文件 " + p.string() + ": " + c.cause);
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "the folder a dangling link names is not made";
  EXPECT_TRUE(fs::is_symlink(at("self.json")));
  // A link that resolves, or dangles into a folder that exists, is written through.
  fs::create_symlink("real.json", at("link.json"));
  // link.json points at real.json, which does not exist yet but whose folder does; fresh.json is a
  // plain absent path. Both must be created.
  for (const char* name : {"link.json", "fresh.json"}) {
    Lockfile lock;
    serialize_skill_entry(lock, "mine", sample_entry());
    EXPECT_NO_THROW(write_lockfile(at(name), lock)) << name;
  }
  // A rename onto the link's own path would replace the link with a file. It must stay a link,
  // with the entry found in real.json.
  EXPECT_TRUE(fs::is_symlink(at("link.json")));
  EXPECT_EQ(own_skill_entries(read_lockfile(at("real.json"))).size(), 1u);
}

TEST(Lockfile, PathFromTheEnvironmentIsTrimmed) {
  ::setenv("QUARN_SKILL_LOCKFILE", "  /tmp/x lock.json ", 1);
  // Only the ends are trimmed; the space inside the name belongs to the path.
  EXPECT_EQ(lockfile_path(), "/tmp/x lock.json");
  ::setenv("QUARN_SKILL_LOCKFILE", "   ", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A value of nothing but spaces counts as unset, so the path is built from HOME instead of
  // becoming empty.
  EXPECT_EQ(lockfile_path(), "/home/someone/.agents/.skill-lock.json");
  ::unsetenv("QUARN_SKILL_LOCKFILE");
}

TEST(Lockfile, TimestampsUseTheOffsetForm) {
  std::string t = lock_timestamp_now();
  EXPECT_TRUE(t.ends_with("+00:00")) << t;
  // The date takes the ten characters 0 to 9, so the separator stands at index 10.
  EXPECT_EQ(t[10], 'T');
}

}  // namespace
}  // namespace quarn::skills
