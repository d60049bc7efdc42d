// commit list / show / compare / changed-files / status / annotation
// in-process against the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Runs the commit subcommands in-process against canned replies. A test registers replies by
// method and path with fake.on, passes arguments to run, then checks the exit status, both output
// streams and the recorded requests. Replies must be registered before the run that needs them,
// and recorded requests add up over the runs of one test. Where a command needs a SHA, a ref is
// first looked up under git/commits while a full SHA is used as it is, so request counts tell the
// two paths apart.
class Commit : public HandlerTest {};

// Forty hex digits, the full length of a SHA-1, so commands take these as already resolved. Two
// different values let a test tell base from head.
const std::string kSha1 = "1111111111111111111111111111111111111111";
const std::string kSha2 = "2222222222222222222222222222222222222222";

// Binary mode keeps archive bytes unchanged. A file that can't be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(Commit, ListSendsOnlyThePageByDefaultAndPrintsTheTable) {
  // The first commit has a platform author as well as a git name; the second has only a git name,
  // no date, no message and a SHA shorter than the table's cut.
  fake.on("GET", "/g/r/-/git/commits",
          Reply{.body = R"([{"sha":"abcdef0123","author":{"username":"u1"},"commit":{"message":"subj\r\nbody",
                "committer":{"date":"2024-01-02T03:04:05Z"},"author":{"name":"git-name"}}},
                {"sha":"abc","commit":{"author":{"name":"only-git"}}}])"});
  auto r = run({"commit", "list"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=30");
  // The trailing space proves the cut at seven characters: abcdef0123 becomes abcdef0, and a
  // longer cell would not match.
  EXPECT_NE(r.out.find("abcdef0 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("u1"), std::string::npos);
  EXPECT_NE(r.out.find("2024-01-02 03:04:05"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("subj"), std::string::npos);
  // The subject ends at "\r\n", so cutting at the newline alone would leave a carriage return in
  // the table.
  EXPECT_EQ(r.out.find("\r"), std::string::npos);
  // No platform author: the cell stays empty even though git knows a name.
  EXPECT_EQ(r.out.find("only-git"), std::string::npos);
  EXPECT_NE(r.out.find("abc "), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(Commit, ListSendsTheAuthorAndTheTimeInTheQuery) {
  fake.on("GET", "/g/r/-/git/commits", Reply{.body = "[]"});
  run({"commit", "list", "--author", "a", "--since", "2025-01-01T00:00:00Z"});
  // The whole string is compared, so the order counts too: filters before paging, with each colon
  // of the time escaped as %3A.
  EXPECT_EQ(fake.requests()[0].query, "author=a&since=2025-01-01T00%3A00%3A00Z&page=1&page_size=30");
}

TEST_F(Commit, ShowPrintsTheCommitLikeGit) {
  // The reply has gaps on purpose: no dates, no committer email, and a middle parent without a
  // SHA.
  fake.on("GET", "/g/r/-/git/commits/feature/x",
          Reply{.body = R"({"sha":")" + kSha1 + R"(","commit":{"author":{"name":"A","email":"a@x"},
                "committer":{"name":"C"},"message":"one\r\ntwo\nthree"},"parents":[{"sha":"abcdef012"},{},{"sha":"12"}]})"});
  auto r = run({"commit", "show", "feature/x"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // A missing email prints as <->, a missing date leaves its label bare, and both kinds of line
  // ending split the message. The parent without a SHA is skipped, and 12 is shorter than seven
  // characters, so it stays whole.
  EXPECT_EQ(r.out,
            "commit " + kSha1 +
                "\nAuthor:    A <a@x>\nAuthorDate:\nCommit:    C <->\nCommitDate:\n\n    one\n    two\n    three\n\n"
                "Parents:   abcdef0 12\n");
}

TEST_F(Commit, ShowWithoutCommitObjectPrintsOnlyShaAndParents) {
  fake.on("GET", "/g/r/-/git/commits/x", Reply{.body = R"({"parents":[{"sha":"123456789"}]})"});
  auto r = run({"commit", "show", "x"});
  // Without a commit object the author, date and message block disappears together with its blank
  // lines, and the missing SHA becomes a dash.
  EXPECT_EQ(r.out, "commit -\nParents:   1234567\n");
}

TEST_F(Commit, CompareJoinsTheRefsWithThreeDots) {
  // The total (2) differs from the one commit listed, which shows that the header uses
  // total_commits. The file count is the length of the files array, so empty objects are enough.
  fake.on("GET", "/g/r/-/git/compare/v1.0...feature/x",
          Reply{.body = R"({"total_commits":2,"files":[{},{},{}],"commits":[{"sha":"aaaaaaaaa"}]})"});
  auto r = run({"commit", "compare", "v1.0", "feature/x"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // rfind with position 0 matches only at the start, so this is a prefix check; the commit table
  // follows it.
  EXPECT_EQ(r.out.rfind("Compare: v1.0 → feature/x\n  Commits ahead: 2\n  Files changed: 3\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("aaaaaaa"), std::string::npos);

  // With every field missing both counts fall back to 0. The header still goes to standard output,
  // the note to standard error.
  fake.on("GET", "/g/r/-/git/compare/a...b", Reply{.body = "{}"});
  auto e = run({"commit", "compare", "a", "b"});
  EXPECT_EQ(e.out, "Compare: a → b\n  Commits ahead: 0\n  Files changed: 0\n\n");
  EXPECT_EQ(e.err, "两个 ref 之间没有提交差异\n");
}

TEST_F(Commit, StatusTableNoteAndJson) {
  fake.on("GET", "/g/r/-/git/commit-statuses/main",
          Reply{.body = R"([{"state":"success","context":"ci/build","description":"ok",)"
                        R"("updated_at":"2024-05-06T07:08:09Z"}])"});
  auto r = run({"commit", "status", "main"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("STATE"), std::string::npos);
  EXPECT_NE(r.out.find("ci/build"), std::string::npos);
  EXPECT_NE(r.out.find("2024-05-06 07:08:09"), std::string::npos);
  fake.on("GET", "/g/r/-/git/commit-statuses/v2", Reply{.body = "[]"});
  auto e = run({"commit", "status", "v2"});
  EXPECT_EQ(e.err, "Commit v2 下没有检查状态\n");
  // An empty result is still a JSON array on standard output, so a script can parse it.
  auto j = run({"--json", "commit", "status", "v2"});
  EXPECT_EQ(j.out, "[]\n");
}

// Adds what the download tests share: a shortcut for ref lookups and a scratch folder, new for
// each test because gtest builds a new fixture every time.
class ChangedFiles : public Commit {
 protected:
  // Makes the platform answer a lookup of ref with sha. The repo has to match the one given to
  // run, or the path won't be the one requested.
  void resolve(const std::string& ref, const std::string& sha, const std::string& repo = "g/r") {
    fake.on("GET", "/" + repo + "/-/git/commits/" + ref, Reply{.body = R"({"sha":")" + sha + R"("})"});
  }
  TempDir dir;
};

// The length is needed because the fourth byte is NUL, where a plain C string would end. 4 header
// bytes and 12 of text make 16; the first two are the gzip signature.
const std::string kGzip = std::string("\x1f\x8b\x08\x00rest-of-gzip", 16);

TEST_F(ChangedFiles, RangeIsResolvedAndSavedUnderTheDefaultName) {
  resolve("main", kSha1, "team/app");
  resolve("feature/login", kSha2, "team/app");
  fake.on("GET", "/team/app/-/git/archive-compare-changed-files/" + kSha1 + ".." + kSha2,
          Reply{.body = kGzip, .content_type = "application/gzip"});
  auto r = run({"commit", "changed-files", "main..feature/login", "-o", dir.str()}, {.repo = "team/app"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // As -o names an existing folder, the file name is built from the last part of the repo and the
  // refs as typed, each cut to six characters: feature/login gives featur.
  const fs::path file = dir.path() / "app-main..featur-changed-files.tar.gz";
  EXPECT_EQ(slurp(file), kGzip);
  EXPECT_EQ(r.err, "✓ 已下载变更文件归档 " + file.string() + " (16 B)\n");
  // Nothing else is left beside it (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(ChangedFiles, AFullShaIsUsedWithoutALookupAndJsonReportsTheFile) {
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + kSha1, Reply{.body = "PK\x03\x04zipdata"});
  const fs::path out = dir.path() / "x.zip";
  auto r = run({"--json", "commit", "changed-files", kSha1, "-o", out.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().size(), 1u);
  // The 4 signature bytes and the 7 of "zipdata" give the 11 reported.
  EXPECT_EQ(r.out, "{\n  \"bytes\": 11,\n  \"format\": \"zip\",\n  \"path\": \"" + out.string() +
                       "\",\n  \"target\": \"" + kSha1 + "\"\n}\n");
}

TEST_F(ChangedFiles, AnExistingSymlinkIsReplacedNotWrittenThrough) {
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + kSha1, Reply{.body = kGzip});
  const fs::path victim = dir.write("victim.txt", "precious");
  const fs::path link = dir.path() / "out.tar.gz";
  // Opening the link for writing would overwrite victim.txt. The download has to replace the link
  // itself, so the old target keeps its text and the path becomes a regular file.
  fs::create_symlink(victim, link);
  auto r = run({"commit", "changed-files", kSha1, "-o", link.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(slurp(link), kGzip);
}

TEST_F(ChangedFiles, MissingFolderIsCreatedAndAMismatchedSuffixWarns) {
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + kSha1, Reply{.body = kGzip});
  const fs::path out = dir.path() / "new" / "deeper" / "x.zip";
  auto r = run({"commit", "changed-files", kSha1, "-o", out.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(slurp(out), kGzip);
  // The content decides the format, not the name: gzip bytes saved as x.zip are reported as
  // tar.gz. That is only a warning, so the exit status stays 0.
  EXPECT_NE(r.err.find("⚠ 输出文件后缀表示 zip，但下载内容为 tar.gz：" + out.string() + "（文件仍已保存）\n"),
            std::string::npos)
      << r.err;
}

TEST_F(ChangedFiles, RefusedDownloadsLeaveNoFile) {
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + kSha1, Reply{.status = 404, .body = ""});
  const fs::path out = dir.path() / "x.tar.gz";
  auto r = run({"commit", "changed-files", kSha1, "-o", out.string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 下载变更文件归档失败 (HTTP 404)，响应前 200 字节：<空响应>\n\n");
  // This download is refused for its content, not its status. The quoted part stops at 200 bytes:
  // 6 for <html> and 194 of the 300 x.
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + kSha2,
          Reply{.body = "<html>" + std::string(300, 'x'), .content_type = "text/html"});
  auto h = run({"commit", "changed-files", kSha2, "-o", out.string()});
  EXPECT_EQ(h.exit, 1);
  EXPECT_EQ(h.err, "错误: 下载变更文件归档失败：响应不是 gzip 或 zip，响应前 200 字节：<html>" + std::string(194, 'x') +
                       "\n\n");
  EXPECT_FALSE(fs::exists(out));
  // An empty folder also rules out a leftover temporary file, which checking the output path alone
  // would miss.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

TEST_F(ChangedFiles, BadRangesAreRefusedBeforeAnyRequest) {
  // In turn: three dots, an empty base, an empty head, and a second separator.
  for (std::string t : {"a...b", "..b", "a..", "a..b..c"}) {
    auto r = run({"commit", "changed-files", t});
    EXPECT_EQ(r.exit, 1) << t;
    EXPECT_EQ(r.err, "错误: 无效比较目标 `" + t + "`：请使用 `BASE..HEAD`，且两端都不能为空\n\n") << t;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(ChangedFiles, AnUnresolvableRefNamesItself) {
  fake.on("GET", "/g/r/-/git/commits/nope", Reply{.status = 404, .body = "not found"});
  auto r = run({"commit", "changed-files", "nope"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.rfind("错误: 无法解析 commit 引用 `nope`：", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("；请传完整 SHA、分支名或 tag"), std::string::npos) << r.err;
  // A lookup that succeeds but carries no SHA is refused as well, with its own reason in the same
  // sentence frame.
  fake.on("GET", "/g/r/-/git/commits/empty", Reply{.body = "{}"});
  auto e = run({"commit", "changed-files", "empty"});
  EXPECT_EQ(e.err, "错误: 无法解析 commit 引用 `empty`：响应中缺少 commit SHA；请传完整 SHA、分支名或 tag\n\n");
}

TEST_F(Commit, AnnotationListOneCommit) {
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + kSha1 + R"("})"});
  fake.on("GET", "/g/r/-/git/commit-annotations/" + kSha1, Reply{.body = "[]"});
  auto e = run({"commit", "annotation", "list", "main"});
  // The request uses the resolved SHA, but the message repeats the ref the user typed.
  EXPECT_EQ(e.err, "Commit main 下没有 annotations\n");
  auto j = run({"--json", "commit", "annotation", "list", "main"});
  EXPECT_EQ(j.out, "[]\n");
}

TEST_F(Commit, AnnotationBatchPairsShasWithoutRegardToCase) {
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF01";
  std::string lower = upper;
  // tolower is undefined for negative values, hence the cast through unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  fake.on("POST", "/g/r/-/git/commit-annotations-in-batch",
          Reply{.body = R"([{"commit_hash":")" + lower +
                        R"(","annotations":[{"key":"k1","value":"v1"},)"
                        R"({"key":"k2","value":"v2"}]},{"commit_hash":"other"}])"});
  auto r = run({"commit", "annotation", "list", "--batch", kSha1 + "," + upper});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.requests().size(), 1u);  // full SHAs need no lookup
  EXPECT_EQ(fake.requests()[0].body, R"({"commit_hashes":[")" + kSha1 + R"(",")" + upper + R"("]})");
  // Rows follow the SHAs asked for: one without an entry in the reply shows a placeholder, and an
  // entry nobody asked for is dropped.
  EXPECT_NE(r.out.find("1111111     (无)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ABCDEF0     k1"), std::string::npos) << r.out;
  // Further annotations leave the SHA column blank: 7 characters plus 5 spaces make the 12 that
  // align k2 under k1.
  EXPECT_NE(r.out.find("\n            k2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("other"), std::string::npos);
}

TEST_F(Commit, AnnotationBatchLimitsAndLookupFailures) {
  std::string many;
  // Builds r0 to r20, which is 21 refs and one over the limit. The count is checked before any
  // lookup.
  for (int i = 0; i < 21; ++i) many += (i ? "," : "") + std::string("r") + std::to_string(i);
  auto r = run({"commit", "annotation", "list", "--batch", many});
  EXPECT_EQ(r.err, "错误: 批量查询最多支持 20 个 commit 引用\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  fake.on("GET", "/g/r/-/git/commits/bad", Reply{.status = 404, .body = "x"});
  auto f = run({"commit", "annotation", "list", "--batch", kSha1 + ",bad"});
  EXPECT_EQ(f.exit, 1);
  // One failed lookup stops the whole batch, even though the other SHA was usable.
  for (const auto& req : fake.requests()) EXPECT_NE(req.method, "POST");
}

TEST_F(Commit, AnnotationSetSplitsAtTheFirstEquals) {
  fake.on("PUT", "/g/r/-/git/commit-annotations/" + kSha1, Reply{.body = "{}"});
  // Only the first equals sign splits, so b gets 2=3, and an empty value as in c= is allowed.
  auto r = run({"commit", "annotation", "set", kSha1, "a=1", "b=2=3", "c="});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].body,
            R"({"annotations":[{"key":"a","value":"1"},{"key":"b","value":"2=3"},{"key":"c","value":""}]})");
  EXPECT_EQ(r.err, "✓ 已为 Commit " + kSha1 + " 设置 3 个 annotation\n");
  auto bad = run({"commit", "annotation", "set", kSha1, "ab"});
  EXPECT_EQ(bad.err, "错误: 无效的 `key=value` 对：`ab`，缺少 `=` 分隔符\n\n");
  // Still the one PUT from the first run: the bad pair was refused before sending.
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(Commit, AnnotationDeleteAsksFirst) {
  fake.on("DELETE", "/g/r/-/git/commit-annotations/" + kSha1 + "/k", Reply{.status = 204});
  // A bare y on standard input does not confirm. The command cancels with status 0 and sends
  // nothing; the -y flag below does confirm.
  auto no = run({"commit", "annotation", "delete", kSha1, "k"}, {.stdin_text = "y\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  auto yes = run({"commit", "annotation", "rm", kSha1, "k", "-y"});
  EXPECT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.err, "✓ 已删除 Commit " + kSha1 + " 的 annotation `k`\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(Commit, AnnotationDeleteSendsTheDeleteToTheResolvedSha) {
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + kSha2 + R"("})"});
  fake.on("DELETE", "/g/r/-/git/commit-annotations/" + kSha2 + "/k", Reply{.status = 204});
  auto r = run({"commit", "annotation", "delete", "main", "k", "-y"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已删除 Commit main 的 annotation `k`\n");
  // The lookup of main is request 0, so the DELETE is request 1.
  const auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "DELETE");
  EXPECT_EQ(reqs[1].path, "/g/r/-/git/commit-annotations/" + kSha2 + "/k");
}

TEST_F(Commit, AnnotationDeleteRefusesABadKeyBeforeAsking) {
  // The key becomes the end of the request path, where dot segments can be resolved away and make
  // the DELETE address something else.
  for (const std::string key : {"..", ".", "a/.."}) {
    auto r = run({"commit", "annotation", "rm", kSha1, key}, {.stdin_text = "yes\n"});
    EXPECT_EQ(r.exit, 1) << key;
    EXPECT_EQ(r.out, "") << key;
    EXPECT_EQ(r.err, "错误: annotation key \"" + key + "\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n") << key;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
