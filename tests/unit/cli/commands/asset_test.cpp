// asset: commit attachments (upload, list, download, delete), repository
// files and images, comment attachments, and the statistics and clean-up
// over all commits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "transfer_fixture.h"
#include "util/time.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Runs the asset commands in-process against a fake platform and checks the exit code, both output
// streams, the files written and the requests recorded. A test registers canned answers by method
// and path, then runs one or more command lines. A vector of replies is handed out one per
// request, while a single Reply serves repeated requests, so the order of the runs within a test
// decides which answer each gets. Messages go to standard error; tables, JSON, shared addresses
// and delete prompts go to standard output. This constant has 40 hex digits, so the commands take
// it as a full SHA.
const std::string kSha = "0123456789abcdef0123456789abcdef01234567";

// Adds to the transfer fixture the two things several asset answers depend on: a branch that
// resolves to a known SHA, and commit dates relative to the present.
class Asset : public TransferTest {
 protected:
  // Lets the ref `main` resolve to kSha. Call it before running a command that names `main`, since
  // the ref is looked up on the platform first.
  void main_is_sha() { fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + kSha + R"("})"}); }
  // Dates are counted back from the current clock, so an age stays the same whenever the test
  // runs. The hours are widened before the multiplication: ago(25) is now minus 90000 seconds.
  std::string ago(int hours) {
    return util::format_rfc3339_utc(util::unix_now().seconds - static_cast<std::int64_t>(hours) * 3600);
  }
};

// An upload by branch name takes four requests in a fixed order: look up the ref, ask for the
// upload address, PUT the bytes, confirm. The checks by index below rely on that order.
TEST_F(Asset, UploadSendsTheGrantTheBytesAndTheConfirmation) {
  main_is_sha();
  // Both granted addresses lie on other_origin(), which the same fake also records, so the test
  // can see whether the login token travels to a different host.
  fake.on("POST", "/g/r/-/git/commit-assets/" + kSha + "/asset-upload-url",
          Reply{.body = R"({"upload_url":")" + other_origin() + R"(/up?sig=S","verify_url":")" + other_origin() +
                        R"(/verify"})"});
  fake.on("PUT", "/up", Reply{.body = ""});
  // One confirmation per upload: the first run gets the accepted answer, the second run gets the
  // 201.
  fake.on("POST", "/verify", std::vector<Reply>{Reply{.body = "{}"}, Reply{.status = 201, .body = "made"}});
  file("r.txt", "12345");
  auto r = run({"asset", "upload", "--sha1", "main", "-f", "r.txt"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 文件 r.txt 已上传到 Commit main\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 4u);
  // The size is the byte length of the file, 5 for "12345", and must be known before the upload
  // address is requested.
  EXPECT_EQ(reqs[1].body, R"({"asset_name":"r.txt","size":5})");
  EXPECT_EQ(reqs[2].body, "12345");
  EXPECT_FALSE(reqs[2].header("Authorization"));
  EXPECT_FALSE(reqs[3].header("Authorization"));  // another host

  // A 201 on the confirmation counts as a failure although it is in the 2xx range, and the message
  // carries its status and body.
  auto second = run({"asset", "upload", "--sha1", kSha, "-f", "r.txt"});
  EXPECT_EQ(second.exit, 1);
  EXPECT_EQ(second.err, "错误: 上传确认失败 (HTTP 201): made\n\n");

  // The folder exists, but only a regular file can be uploaded.
  auto dir = run({"asset", "upload", "--sha1", "main", "-f", "."});
  EXPECT_EQ(dir.err, "错误: . 不是有效的文件\n\n");
}

// A ref can fail in two ways: the lookup is refused, or it succeeds with an answer that has no
// `sha`. Both end in the same advice to the user.
TEST_F(Asset, AnUnknownRefSaysSo) {
  fake.on("GET", "/g/r/-/git/commits/nope", Reply{.status = 404, .body = "missing"});
  fake.on("GET", "/g/r/-/git/commits/odd", Reply{.body = "{}"});
  auto r = run({"asset", "list", "nope"});
  EXPECT_EQ(r.exit, 1);
  // Only the start and the end are compared; the text between them depends on how the HTTP failure
  // is worded.
  EXPECT_TRUE(r.err.starts_with("错误: 无法解析 commit 引用 `nope`：")) << r.err;
  EXPECT_TRUE(r.err.ends_with("；请传完整 SHA、分支名或 tag\n\n")) << r.err;
  auto odd = run({"asset", "list", "odd"});
  EXPECT_EQ(odd.err, "错误: 无法解析 commit 引用 `odd`：响应中缺少 commit SHA；请传完整 SHA、分支名或 tag\n\n");
}

TEST_F(Asset, ListShowsTheTableOrTheEmptyNote) {
  // The first run shows the size in units of 1024, so 2048 bytes read as 2.0 KB; the second run
  // gets the empty list.
  fake.on("GET", "/g/r/-/git/commit-assets/" + kSha,
          std::vector<Reply>{Reply{.body = R"([{"id":"7","name":"a.bin","size_in_byte":2048,"download_count":3}])"},
                             Reply{.body = "[]"}});
  auto r = run({"asset", "list", kSha});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("a.bin"), std::string::npos);
  EXPECT_NE(r.out.find("2.0 KB"), std::string::npos);
  EXPECT_EQ(fake.request_count(), 1u);  // a full SHA is not looked up
  auto empty = run({"asset", "list", kSha});
  EXPECT_EQ(empty.err, "Commit " + kSha + " 下没有附件\n");
}

// The target of -o depends on what exists: an existing folder gets the attachment under its own
// name, any other path is taken as the file itself.
TEST_F(Asset, DownloadWritesInsideTheFolderOrTheGivenFile) {
  main_is_sha();
  const std::string path = "/g/r/-/commit-assets/download/" + kSha + "/report.txt";
  fake.on("GET", path,
          std::vector<Reply>{Reply{.body = "R1"}, Reply{.body = "R2"}, Reply{.status = 410, .body = "gone"}});
  fs::create_directories(work.path() / "out");
  // Sharing prints the address without fetching it, so none of the three download replies is used
  // up and the next run still receives R1.
  auto share = run({"asset", "download", "main", "report.txt", "--share"});
  EXPECT_EQ(share.out, fake.base_url() + path + "?share=true\n");
  auto a = run({"asset", "download", "main", "report.txt", "-o", "out"});
  EXPECT_EQ(a.exit, 0) << a.err;
  EXPECT_EQ(read("out/report.txt"), "R1");
  EXPECT_EQ(a.err, "✓ 已下载 out/report.txt (2 B)\n");
  auto b = run({"asset", "download", "main", "report.txt", "-o", "new.txt"});
  EXPECT_EQ(read("new.txt"), "R2");
  // The refused download must leave the file from the run before as it was, hence the second check
  // for R2.
  auto c = run({"asset", "download", "main", "report.txt", "-o", "new.txt"});
  EXPECT_EQ(c.exit, 1);
  EXPECT_EQ(c.err, "错误: 下载附件失败 (HTTP 410): gone\n\n");
  EXPECT_EQ(read("new.txt"), "R2");
  // A name that climbs out of the folder is refused before any request,
  // into the folder given or the current one.
  for (const auto& args : std::vector<std::vector<std::string>>{{"asset", "download", kSha, "../x.txt", "-o", "out"},
                                                                {"asset", "download", kSha, "../x.txt"}}) {
    // The number of arguments tells the two rows apart: 6 with -o, 4 without.
    SCOPED_TRACE(args.size());
    // Counted afresh for each row, because the earlier downloads have already sent requests.
    auto n = fake.request_count();
    auto evil = run(args);
    EXPECT_EQ(evil.exit, 1);
    EXPECT_EQ(evil.err, "错误: 资源路径 \"../x.txt\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n");
    // Joined to `out`, the name would have landed here, one level above the chosen folder.
    EXPECT_FALSE(exists("x.txt"));
    EXPECT_EQ(fake.request_count(), n);
  }
}

// The command picks `issues` or `pulls` in the address and -i switches from `files` to `imgs`. The
// folders in the given path stay in the request, but the file is saved under its last part alone.
TEST_F(Asset, CommentFilesComeFromTheirStore) {
  fake.on("GET", "/g/r/-/files/issues/2024/12/abc.png", Reply{.body = "F"});
  fake.on("GET", "/g/r/-/imgs/pulls/abc.png", Reply{.status = 500, .body = "x"});
  auto r = run({"asset", "issue-files", "2024/12/abc.png"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("abc.png"), "F");
  EXPECT_EQ(r.err, "✓ 已下载 abc.png (1 B)\n");
  auto pr = run({"asset", "pr-files", "abc.png", "-i"});
  EXPECT_EQ(pr.exit, 1);
  EXPECT_EQ(pr.err, "错误: 下载失败 (HTTP 500): x\n\n");
  // Both runs aim at the same local name, so this shows that a failed download does not replace an
  // earlier one.
  EXPECT_EQ(read("abc.png"), "F");
}

// The two commit-asset replies go to the two confirmed runs. The declined run ends before its
// DELETE and so uses up neither of them.
TEST_F(Asset, DeleteAsksAndReportsThePlatformsRefusal) {
  main_is_sha();
  fake.on("DELETE", "/g/r/-/git/commit-assets/" + kSha + "/7",
          std::vector<Reply>{Reply{.status = 204}, Reply{.status = 403, .body = "denied"}});
  auto no = run({"asset", "rm", "main", "7"}, {.stdin_text = "no\n"});
  // Declining is not an error: the prompt goes to standard output, the note to standard error, and
  // the exit code stays 0.
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除 Commit main 下的附件 7？此操作不可恢复 (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  auto yes = run({"asset", "delete", "main", "7", "-y"});
  EXPECT_EQ(yes.err, "✓ 已删除附件 7 (Commit main)\n");
  auto refused = run({"asset", "delete", "main", "7", "-y"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.err.find("✓"), std::string::npos) << refused.err;

  // Repository images and files have addresses without a commit, and their names must not be
  // resolved as a ref; the loop at the end checks this for the image path.
  fake.on("DELETE", "/g/r/-/imgs/2024/12/abc.png", Reply{.status = 204});
  fake.on("DELETE", "/g/r/-/files/x.txt", Reply{.status = 204});
  auto img = run({"asset", "delete", "2024/12/abc.png", "--type", "img", "-y"});
  EXPECT_EQ(img.err, "✓ 已删除仓库图片 2024/12/abc.png\n");
  auto f = run({"asset", "delete", "x.txt", "--type", "file"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(f.out, "确认删除仓库通用文件 x.txt？此操作不可恢复 (yes/no): ");
  EXPECT_EQ(f.err, "✓ 已删除仓库通用文件 x.txt\n");
  for (auto& q : fake.requests()) EXPECT_NE(q.path, "/g/r/-/git/commits/2024/12/abc.png");
}

// The commits are listed first, then each one's attachments are asked for. A commit without
// attachments is left out of the JSON, and the sizes are added up: 1024 bytes give 1.0 KB.
TEST_F(Asset, StatsWalksEveryCommit) {
  fake.on("GET", "/g/r/-/git/commits", Reply{.body = R"([{"sha":"aaaaaaaaaaaaaaaa"},{"sha":"bbbbbbbbbbbbbbbb"}])"});
  fake.on("GET", "/g/r/-/git/commit-assets/aaaaaaaaaaaaaaaa", Reply{.body = R"([{"name":"a","size_in_byte":1024}])"});
  fake.on("GET", "/g/r/-/git/commit-assets/bbbbbbbbbbbbbbbb", Reply{.body = "[]"});
  auto r = run({"asset", "stats"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("aaaaaaaaaaaa "), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("Total Size: 1.0 KB\n")) << r.out;
  auto j = run({"--json", "asset", "stats"});
  EXPECT_EQ(
      j.out,
      "[\n  {\n    \"assets\": [\n      {\n        \"name\": \"a\",\n        \"size_in_byte\": 1024\n      }\n    "
      "],\n    \"sha\": \"aaaaaaaaaaaaaaaa\"\n  }\n]\n");
  // Registering the path again replaces its answer. One commit that cannot be read fails the whole
  // command, and nothing is printed, so a partial total is never taken for the full one.
  fake.on("GET", "/g/r/-/git/commit-assets/bbbbbbbbbbbbbbbb", Reply{.status = 500, .body = "x"});
  auto failed = run({"asset", "stats"});
  EXPECT_EQ(failed.exit, 1);
  EXPECT_EQ(failed.out, "");
}

TEST_F(Asset, CleanPicksByAgeOrCountAndCountsFailures) {
  // Without a policy the command stops before it asks the platform anything.
  EXPECT_EQ(run({"asset", "clean"}).err, "请指定删除策略，使用 -h 查看帮助\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // Ages are 23, 25 and 50 hours for c1, c2 and c4, while c3 has no date. In whole days that is 0,
  // 1 and 2, so with a limit of 0 days c2 and c4 are old enough; c2 has no attachments, and c3 is
  // not picked by age.
  fake.on("GET", "/g/r/-/git/commits",
          Reply{.body = R"([{"sha":"c1","commit":{"committer":{"date":")" + ago(23) +
                        R"("}}},{"sha":"c2","commit":{"committer":{"date":")" + ago(25) +
                        R"("}}},{"sha":"c3"},{"sha":"c4","commit":{"committer":{"date":")" + ago(50) + R"("}}}])"});
  fake.on("GET", "/g/r/-/git/commit-assets/c1", Reply{.body = R"([{"id":"1","name":"one"}])"});
  fake.on("GET", "/g/r/-/git/commit-assets/c2", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/git/commit-assets/c3", Reply{.body = R"([{"id":"3","name":"three"}])"});
  fake.on("GET", "/g/r/-/git/commit-assets/c4",
          Reply{.body = R"([{"id":"4","name":"four"},{"id":"5","name":"five"}])"});
  fake.on("DELETE", "/g/r/-/git/commit-assets/c4/4", Reply{.status = 204});
  fake.on("DELETE", "/g/r/-/git/commit-assets/c4/5", Reply{.status = 500, .body = "x"});
  // --keep-days 0 with --keep-num: the age wins; 23 hours is not a day.
  auto r = run({"asset", "clean", "--keep-days", "0", "--keep-num", "9", "-y"});
  // One failed deletion makes the exit code 1, even though the other attachment was removed.
  EXPECT_EQ(r.exit, 1);
  // The full list of picked attachments comes first, closed by a blank line, and only then the
  // result of each deletion. `created` is empty because the answers carry no such field.
  EXPECT_TRUE(r.err.starts_with("sha1: c4, asset: four, created: \nsha1: c4, asset: five, created: \n\n")) << r.err;
  EXPECT_NE(r.err.find("✓ 已删除：sha1: c4, asset: four, created: \n"), std::string::npos);
  EXPECT_NE(r.err.find("✗ 删除失败：sha1: c4, asset: five, created: , 错误："), std::string::npos);
  EXPECT_TRUE(r.err.ends_with("错误: Commit 附件清理完成，但有 1 个删除失败\n\n")) << r.err;
  // Checked before the next run on purpose: picking by count has to look into c1 to learn that it
  // holds attachments, and the fake keeps the requests of all runs.
  for (auto& q : fake.requests()) EXPECT_NE(q.path, "/g/r/-/git/commit-assets/c1");

  // --keep-num 1: the first commit with attachments keeps them.
  auto n = run({"asset", "clean", "--keep-num", "1"}, {.stdin_text = "no\n"});
  EXPECT_EQ(n.exit, 0);
  // Counting ignores dates, so c3 is picked here although it has none.
  EXPECT_TRUE(n.err.starts_with("sha1: c3, asset: three, created: \nsha1: c4, asset: four")) << n.err;
  EXPECT_TRUE(n.err.ends_with("已取消\n"));
}

}  // namespace
}  // namespace quarn::test
