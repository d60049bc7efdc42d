// release: listing, viewing, creating with uploads, editing, deleting,
// uploading assets (signed three-step exchange) and downloading them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/concurrency.h"
#include "support/terminal_screen.h"
#include "transfer_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Runs the release commands against a scripted HTTP server and checks the exit code, both output
// streams and the recorded requests. A test sets its routes and files first, then calls run(). A
// list of replies is handed out one per request and its last entry repeats, and setting a route
// again replaces the earlier one, so the number and order of requests decide which answer a
// command meets. For uploads, the release lookup yields id 9, the grant for that id names an
// upload and a verify address, and the bytes and the confirmation follow there.
class Release : public TransferTest {
 protected:
  // A release v1 (id 9) whose assets are `assets_json`.
  void release_v1(const std::string& assets_json = "[]") {
    fake.on("GET", "/g/r/-/releases/tags/v1",
            Reply{.body = R"({"id":"9","tag_name":"v1","name":"One","assets":)" + assets_json + "}"});
  }
  // The grant for `name`: its bytes and confirmation go to the web host.
  // The grant's answer serves every name, and each name's call sets it up
  // anew; each name's own routes hold the check that it was used.
  void grant(const std::string& name, std::vector<Reply> verify = {Reply{.body = "{}"}}) {
    fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
            [this](const RecordedRequest& r) {
              // The marker "asset_name":" is 14 characters long, so the text starts right at the
              // name and is then cut at the next quote: {"asset_name":"app.zip","size":10000}
              // gives app.zip. A name containing an escaped quote would be cut short.
              auto n = r.body.substr(r.body.find("\"asset_name\":\"") + 14);
              n = n.substr(0, n.find('"'));
              return Reply{.body = R"({"upload_url":")" + other_origin() + "/up/" + n +
                                   R"(?sig=S3CRET","verify_url":")" + other_origin() + "/verify/" + n + R"("})"};
            })
        .optional();
    // The upload step succeeds for every name set up here; failures are scripted in the verify
    // replies. Those are taken one per attempt, so {502, 200} fails once and then passes, while a
    // lone 500 fails every retry.
    fake.on("PUT", "/up/" + name, Reply{.status = 200, .body = ""});
    fake.on("POST", "/verify/" + name, std::move(verify));
  }
  // Filters by path prefix, not by the full path: "/" matches every request of the method, and
  // "/up/a" would also match "/up/a.bin". The result may be empty, so indexing it needs a request
  // that is known to have been sent.
  std::vector<RecordedRequest> sent(const std::string& method, const std::string& prefix) {
    std::vector<RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method == method && r.path.starts_with(prefix)) out.push_back(r);
    return out;
  }
};

TEST_F(Release, ListShowsTheTableOrTheEmptyNote) {
  fake.on("GET", "/g/r/-/releases",
          std::vector<Reply>{Reply{.body = R"([{"name":"One","tag_name":"v1","draft":true,"prerelease":true,
                               "assets":[{"size":1024},{"size":1024}],"published_at":"2024-01-02T03:04:05Z"},
                              {"name":"Two","tag_name":"v2","assets":[{"name":"x"}]}])"},
                             Reply{.body = "[]"}});
  // The two replies serve the two list calls in this test, the filled page first and the empty one
  // second. A limit of 0 goes to the server as page_size=0 and is not replaced by a default.
  auto r = run({"release", "list", "-n", "0"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=0");
  EXPECT_NE(r.out.find("Draft"), std::string::npos);
  // The first release is both a draft and a prerelease; the table shows Draft alone, unlike the
  // latest and view forms, which show both.
  EXPECT_EQ(r.out.find("Pre release"), std::string::npos);
  // Sizes are summed over the assets: 1024 + 1024 = 2048 bytes, shown as 2.0 KB.
  EXPECT_NE(r.out.find("2.0 KB"), std::string::npos);
  EXPECT_NE(r.out.find("2024-01-02 03:04:05"), std::string::npos);
  // The second release: one asset without a size.
  auto line2 = r.out.substr(r.out.find("Two"));
  EXPECT_NE(line2.find(" 1 "), std::string::npos);
  EXPECT_NE(line2.find("-"), std::string::npos);

  auto empty = run({"--json", "release", "list"});
  EXPECT_EQ(empty.exit, 0);
  // With --json an empty result leaves standard output empty, without even an empty array; the
  // note goes to the error stream, so a reader of the output gets no stray text.
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "没有找到 Release\n");
}

TEST_F(Release, LatestAndViewPrintTheirLabelledForms) {
  const std::string rel = R"({"tag_name":"v1","name":"One","draft":true,"prerelease":true,
      "author":{"username":"ann"},"published_at":"2024-01-02T03:04:05Z","body":"notes",
      "assets":[{"name":"a.zip","download_count":3,"brower_download_url":"https://dl/a.zip"},{"name":"b"}]})";
  fake.on("GET", "/g/r/-/releases/latest", Reply{.body = rel});
  fake.on("GET", "/g/r/-/releases/tags/v1", Reply{.body = rel});
  auto latest = run({"release", "latest"});
  EXPECT_EQ(latest.exit, 0) << latest.err;
  // Colours are stripped so that the whole text can be compared. Neither asset carries a size, and
  // missing sizes count as zero, hence two files with 0 B in all.
  EXPECT_EQ(strip_ansi(latest.out),
            "v1 — One  [Draft, Pre release]\n发布时间: 2024-01-02 03:04:05\n作者: ann\n附件: 2 个文件, 共 0 B\n");
  auto view = run({"release", "view", "v1"});
  EXPECT_EQ(view.exit, 0) << view.err;
  EXPECT_TRUE(strip_ansi(view.out).starts_with(
      "v1 — One\n状态: Draft | Pre release\n作者: ann\n发布时间: 2024-01-02 03:04:05\n\nnotes\n\n附件:\n"))
      << view.out;
  // The address in this answer stands under the key brower_download_url, while the --share case
  // further down uses browser_download_url. Both spellings have to stay readable.
  EXPECT_NE(view.out.find("https://dl/a.zip"), std::string::npos);
  // --latest stands in for the tag. Although --web is given too, the output is just the field
  // picked by --jq.
  auto json = run({"--jq", ".name", "release", "view", "--latest", "--web"});
  EXPECT_EQ(json.out, "One\n");
}

TEST_F(Release, CreateWithoutFilesSendsTheBodyAndPrintsThePage) {
  fake.on("POST", "/g/r/-/releases", Reply{.status = 201, .body = R"({"id":"9","tag_name":"v1"})"});
  file("empty.md", "");
  auto r = run({"release", "create", "-t", "v1", "-n", "N", "-F", "empty.md"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The body is compared as exact text, with its keys in alphabetical order. The empty notes file
  // leaves out "body" altogether, the target falls back to the tag, and make_latest is a string
  // while draft and prerelease are booleans.
  EXPECT_EQ(
      fake.requests()[0].body,
      R"({"draft":false,"make_latest":"true","name":"N","prerelease":false,"tag_name":"v1","target_commitish":"v1"})");
  // The printed page is put together from the web address and the tag; the server's answer holds
  // no page address.
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/releases/tag/v1\n");

  auto missing = run({"release", "create", "-t", "v1", "-n", "N", "-F", "nope.md"});
  EXPECT_EQ(missing.exit, 1);
  // Just the start is compared, because the reason from the system follows it.
  EXPECT_TRUE(missing.err.starts_with("错误: 读取 notes 文件 nope.md 失败: ")) << missing.err;
}

// With files to attach, the release is created as a draft even without a draft option, and a PATCH
// with draft false publishes it after the uploads. Until then, an incomplete release is not
// public.
TEST_F(Release, CreateWithFilesUploadsThenPublishes) {
  fake.on("POST", "/g/r/-/releases", Reply{.status = 201, .body = R"({"id":"9","tag_name":"v1"})"});
  fake.on("PATCH", "/g/r/-/releases/9", Reply{.body = "{}"});
  grant("a.bin");
  grant("b.bin");
  file("dist/a.bin", "AAAA");
  file("dist/b.bin", "BB");
  // The pattern reaches the command unexpanded, so the command itself has to match the files. The
  // assets are named a.bin and b.bin, without the dist/ folder.
  auto r = run({"release", "create", "-t", "v1", "-n", "N", "-b", "text", "dist/*.bin", "-c", "2"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  EXPECT_EQ(
      reqs[0].body,
      R"({"body":"text","draft":true,"make_latest":"true","name":"N","prerelease":false,"tag_name":"v1","target_commitish":"v1"})");
  EXPECT_EQ(sent("PUT", "/up/a.bin")[0].body, "AAAA");
  EXPECT_EQ(sent("PUT", "/up/b.bin")[0].body, "BB");
  EXPECT_EQ(sent("PATCH", "/g/r/-/releases/9")[0].body, R"({"draft":false})");
  // Lines of finished files come in completion order.
  EXPECT_TRUE(r.err.starts_with("Release 已创建（draft），开始上传 2 个附件...\n")) << r.err;
  EXPECT_NE(r.err.find("  ✓ a.bin (4 B)\n"), std::string::npos);
  EXPECT_NE(r.err.find("  ✓ b.bin (2 B)\n"), std::string::npos);
  EXPECT_TRUE(r.err.ends_with("✓ 2 个附件已上传\n")) << r.err;
}

TEST_F(Release, CreateRemovesTheDraftWhenAnUploadFailsAndSaysWhenThatFails) {
  fake.on("POST", "/g/r/-/releases", Reply{.status = 201, .body = R"({"id":"9","tag_name":"v1"})"});
  grant("a.bin");
  grant("b.bin", {Reply{.status = 500, .body = "boom"}});
  file("a.bin", "A");
  file("b.bin", "B");
  fake.on("DELETE", "/g/r/-/releases/9", std::vector<Reply>{Reply{.status = 204}, Reply{.status = 403, .body = "no"}});
  // One upload at a time fixes the order: a.bin is finished before b.bin fails, so the failure
  // line is directly followed by the clean-up note and both can be matched as one text.
  auto r = run({"release", "create", "-t", "v1", "-n", "N", "a.bin", "b.bin", "-c", "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("  ✗ b.bin: 上传确认失败 (HTTP 500): boom\n附件上传有失败项，清理 draft Release...\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("错误: 创建 Release 失败：1 个附件上传失败，draft 已清理\n\n"), std::string::npos) << r.err;
  // No PATCH at all means that the draft was not published after the failed upload.
  EXPECT_TRUE(sent("PATCH", "/").empty());
  EXPECT_EQ(r.out, "");
  // The single 500 repeats for b.bin, giving three attempts with two waits between them, 400 and
  // then 800. a.bin passes at once and adds no wait.
  EXPECT_EQ(waits(), (std::vector<long>{400, 800}));

  // The second time the platform refuses to delete the draft: said so.
  auto again = run({"release", "create", "-t", "v1", "-n", "N", "a.bin", "b.bin"});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("错误: 创建 Release 失败：1 个附件上传失败，draft 清理失败: "), std::string::npos)
      << again.err;
}

TEST_F(Release, EditSendsOnlyWhatWasGiven) {
  release_v1();
  fake.on("PATCH", "/g/r/-/releases/9", Reply{.body = "{}"});
  // An edit without any change is refused before the tag is looked up, which the request count of
  // zero shows.
  auto none = run({"release", "edit", "v1"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.err, "错误: 请至少指定一项要修改的内容，使用 -h 查看帮助\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // An empty -b counts as given: it sends "body":"" and so clears the notes, whereas options left
  // out are missing from the body. Here update is used as another name for edit.
  auto r = run({"release", "update", "v1", "--make-latest", "legacy", "-b", ""});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().body, R"({"body":"","make_latest":"legacy"})");
  EXPECT_EQ(r.err, "✓ Release v1 已编辑\n");
}

TEST_F(Release, DeleteAsksAndReportsThePlatformsRefusal) {
  release_v1();
  // Declining is a normal end with exit code 0. The question goes to standard output, and it is
  // asked before the release is looked up.
  auto no = run({"release", "delete", "v1"}, {.stdin_text = "no\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除 Release \"v1\"？此操作不可逆！ (yes/no): ");
  EXPECT_EQ(no.err, "");
  EXPECT_EQ(fake.request_count(), 0u);

  // The first deletion gets 204 and the second 403, so the same command line is seen to succeed
  // and then to be refused; the refused one must not print the tick.
  fake.on("DELETE", "/g/r/-/releases/9",
          std::vector<Reply>{Reply{.status = 204}, Reply{.status = 403, .body = R"({"errmsg":"forbidden"})"}});
  auto yes = run({"release", "delete", "v1", "--confirm"});
  EXPECT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.err, "✓ Release \"v1\" 已删除\n");
  auto refused = run({"release", "delete", "v1", "--confirm"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.err.find("✓"), std::string::npos) << refused.err;

  // Deletion goes by id, not by tag. An answer without an id stops the command, since there is
  // nothing to build the DELETE path from.
  fake.on("GET", "/g/r/-/releases/tags/v2", Reply{.body = "{}"});
  auto no_id = run({"release", "delete", "v2", "--confirm"});
  EXPECT_EQ(no_id.err, "错误: Release ID 为空\n\n");
}

TEST_F(Release, UploadSendsTheThreeStepsWithTheTokenOnlyToTheApiOrigin) {
  release_v1();
  grant("app.zip");
  file("app.zip", std::string(10000, 'z'));
  auto r = run({"release", "upload", "-t", "v1", "app.zip"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // 10000 / 1024 is 9.765..., and the expected text is 9.7 KB: the size is cut after one decimal,
  // not rounded up to 9.8.
  EXPECT_EQ(r.err, "准备上传 1 个文件到 Release v1\n  ✓ app.zip (9.7 KB)\n✓ 全部 1 个文件已上传到 Release v1\n");
  auto g = sent("POST", "/g/r/-/releases/9/asset-upload-url");
  // The count is asserted, not just expected, because the next lines index the first element. One
  // entry also shows that a successful upload asks for a single grant.
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].body, R"({"asset_name":"app.zip","size":10000})");
  EXPECT_EQ(g[0].header("Authorization").value_or(""), "Bearer tok");
  EXPECT_EQ(g[0].header("Accept").value_or(""), "application/vnd.quarn.api+json");
  auto put = sent("PUT", "/up/app.zip");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].body, std::string(10000, 'z'));
  EXPECT_EQ(put[0].header("Content-Length").value_or(""), "10000");
  EXPECT_EQ(put[0].header("Content-Type").value_or(""), "application/octet-stream");
  // The signed address on the other host carries its own permission, so the bytes go there without
  // the API token and without the API's Accept header.
  EXPECT_FALSE(put[0].header("Authorization"));
  EXPECT_NE(put[0].header("Accept").value_or(""), "application/vnd.quarn.api+json");
  auto v = sent("POST", "/verify/app.zip");
  ASSERT_EQ(v.size(), 1u);
  // The verify address is on another host: no token goes there.
  EXPECT_FALSE(v[0].header("Authorization"));
}

TEST_F(Release, VerifyOnTheApiOriginCarriesTheToken) {
  release_v1();
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          Reply{.body = R"({"upload_url":")" + other_origin() + R"(/up/a","verify_url":")" + fake.base_url() +
                        R"(/verify/a"})"});
  fake.on("PUT", "/up/a", Reply{.body = ""});
  fake.on("POST", "/verify/a", Reply{.body = "{}"});
  file("a", "x");
  // Here the verify address shares the API's origin, so the token header belongs on it. The choice
  // depends on the origin of the address, not on the step of the exchange.
  auto r = run({"release", "upload", "-t", "v1", "a"}, {.token = ""});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Sent even when the token is empty, as the exchange asks.
  EXPECT_EQ(sent("POST", "/verify/a")[0].header("Authorization").value_or("<none>"), "Bearer");
}

TEST_F(Release, AGrantInArrayFormIsRead) {
  release_v1();
  // In this form the addresses are found by position: the second element is the upload address and
  // the third the verify address.
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          Reply{.body = "[60,\"" + other_origin() + "/up/a\",\"" + other_origin() + "/verify/a\"]"});
  fake.on("PUT", "/up/a", Reply{.body = ""});
  fake.on("POST", "/verify/a", Reply{.body = "{}"});
  file("a", "x");
  auto r = run({"release", "upload", "-t", "v1", "a"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(sent("PUT", "/up/a").size(), 1u);
}

TEST_F(Release, UploadRetriesTheWholeExchangeThenReportsTheLastFailure) {
  release_v1();
  // 204 is no confirmation.
  grant("a.bin", {Reply{.status = 204}});
  file("a.bin", "data");
  auto r = run({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_EQ(r.exit, 1);
  // A retry starts again from the grant instead of repeating just the failed confirmation, so
  // three attempts mean three grants and three PUTs.
  EXPECT_EQ(sent("POST", "/g/r/-/releases/9/asset-upload-url").size(), 3u);
  EXPECT_EQ(sent("PUT", "/up/a.bin").size(), 3u);
  EXPECT_EQ(waits(), (std::vector<long>{400, 800}));
  // The failure line appears twice, and with a 204 it ends right after the colon because there is
  // no body to quote. The closing line gives the totals.
  EXPECT_EQ(
      r.err,
      "准备上传 1 个文件到 Release v1\n  ✗ a.bin: 上传确认失败 (HTTP 204): \n  ✗ a.bin: 上传确认失败 (HTTP 204): \n"
      "错误: 上传完成：0 成功，1 失败\n\n");

  // A transient failure, then success.
  grant("b.bin", {Reply{.status = 502, .body = "later"}, Reply{.status = 200, .body = "{}"}});
  file("b.bin", "data");
  auto ok = run({"release", "upload", "-t", "v1", "b.bin"});
  EXPECT_EQ(ok.exit, 0) << ok.err;
  // The 502 costs one full round and the second round is confirmed, so two PUTs are sent and the
  // third attempt is not used.
  EXPECT_EQ(sent("PUT", "/up/b.bin").size(), 2u);
}

TEST_F(Release, GrantFailuresAndSignaturesStayOutOfErrorTexts) {
  release_v1();
  // The three attempts take one reply each: a refusal, a grant without an upload address, and an
  // address that cannot be reached. The last failure is the one reported, which is why the network
  // error is looked for below.
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          std::vector<Reply>{
              Reply{.status = 403, .body = "denied"}, Reply{.body = R"({"verify_url":"http://x/v"})"},
              // A port nothing listens on: the transport error names the address.
              Reply{.body = R"({"upload_url":"http://127.0.0.1:1/up?X-Signature=S3CRET","verify_url":"v"})"}});
  file("a.bin", "data");
  auto r = run({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("  ✗ a.bin: 网络错误"), std::string::npos) << r.err;
  // The address stays in the message so that the failure can be traced, but its query is dropped,
  // since the signature stands there and would let a reader of the log use the grant.
  EXPECT_NE(r.err.find("http://127.0.0.1:1/up"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("S3CRET"), std::string::npos) << r.err;

  fake.on("POST", "/g/r/-/releases/9/asset-upload-url", Reply{.body = R"({"verify_url":"http://x/v"})"});
  auto no_url = run({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_NE(no_url.err.find("  ✗ a.bin: upload_url 为空\n"), std::string::npos) << no_url.err;
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url", Reply{.status = 400, .body = "bad"});
  auto refused = run({"release", "upload", "-t", "v1", "a.bin"});
  EXPECT_NE(refused.err.find("  ✗ a.bin: 获取上传 URL 失败 (HTTP 400): bad\n"), std::string::npos) << refused.err;
}

TEST_F(Release, ClashesNeedClobber) {
  release_v1(R"([{"id":"1","name":"a.bin"},{"id":"2","name":"b.bin"}])");
  file("a.bin", "A");
  file("b.bin", "B");
  // One file is given by position and the other with -f, and both end up in the same list.
  auto r = run({"release", "upload", "-t", "v1", "a.bin", "-f", "b.bin"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "准备上传 2 个文件到 Release v1\n错误: 以下附件已存在（使用 --clobber 覆盖）：a.bin, b.bin\n\n");
  // The one request is the release lookup. Its asset list is enough to find both clashes, so
  // nothing is uploaded before the command gives up.
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(Release, ClobberDeletesTheOldAssetOnlyAfterTheNewOneIsConfirmed) {
  // The second lookup, made after the upload, shows two assets named a.bin: the old id 1 and the
  // new id 5. The name no longer tells them apart, so the deletion has to go by the old id;
  // picking the wrong one would remove the file just uploaded.
  fake.on("GET", "/g/r/-/releases/tags/v1",
          std::vector<Reply>{
              Reply{.body = R"({"id":"9","assets":[{"id":"1","name":"a.bin"}]})"},
              Reply{.body = R"({"id":"9","assets":[{"id":"1","name":"a.bin"},{"id":"5","name":"a.bin"}]})"}});
  grant("a.bin");
  fake.on("DELETE", "/g/r/-/releases/9/assets/1", Reply{.status = 204});
  file("a.bin", "A");
  auto r = run({"release", "upload", "-t", "v1", "a.bin", "--clobber"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  std::vector<std::string> order;
  for (auto& q : reqs) order.push_back(q.method + " " + q.path);
  // The order is the point of this test: the DELETE comes after the confirmation and a fresh
  // lookup. Moved earlier, a failed upload would leave the release with neither file.
  EXPECT_EQ(order, (std::vector<std::string>{"GET /g/r/-/releases/tags/v1", "POST /g/r/-/releases/9/asset-upload-url",
                                             "PUT /up/a.bin", "POST /verify/a.bin", "GET /g/r/-/releases/tags/v1",
                                             "DELETE /g/r/-/releases/9/assets/1"}));
  // The grant is the plain one: the name and the size, nothing asking to overwrite.
  EXPECT_EQ(reqs[1].body, R"({"asset_name":"a.bin","size":1})");
  EXPECT_NE(r.err.find("已删除同名附件 a.bin\n"), std::string::npos);

  // A failed new upload leaves the old asset alone.
  fake.on("GET", "/g/r/-/releases/tags/v1", Reply{.body = R"({"id":"9","assets":[{"id":"1","name":"a.bin"}]})"});
  grant("a.bin", {Reply{.status = 500}});
  auto failed = run({"release", "upload", "-t", "v1", "a.bin", "--clobber"});
  EXPECT_EQ(failed.exit, 1);
  // The requests of both runs are counted together, so the one DELETE is that of the first,
  // successful run.
  EXPECT_EQ(sent("DELETE", "/").size(), 1u);
}

TEST_F(Release, ClobberOnAPlatformThatRefusesTheNameSaysTheOldAssetIsGone) {
  release_v1(R"([{"id":"1","name":"a.bin"}])");
  // Three 409 answers use up the first exchange. The old asset is then deleted and a second
  // exchange starts, in which the 500 is given three times, making six grants in all.
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          std::vector<Reply>{Reply{.status = 409, .body = "exists"}, Reply{.status = 409, .body = "exists"},
                             Reply{.status = 409, .body = "exists"}, Reply{.status = 500, .body = "down"}});
  fake.on("DELETE", "/g/r/-/releases/9/assets/1", Reply{.status = 204});
  file("a.bin", "A");
  auto r = run({"release", "upload", "-t", "v1", "a.bin", "--clobber"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("已删除同名附件 a.bin\n"), std::string::npos) << r.err;
  // By now the old asset cannot be brought back, so the message has to say that it is gone as well
  // as why the new upload failed.
  EXPECT_NE(r.err.find("  ✗ a.bin: 同名旧附件已删除，但新文件上传失败：获取上传 URL 失败 (HTTP 500): down\n"),
            std::string::npos)
      << r.err;
  const auto grants = sent("POST", "/g/r/-/releases/9/asset-upload-url");
  ASSERT_EQ(grants.size(), 6u);
  for (const auto& g : grants) EXPECT_EQ(g.body, R"({"asset_name":"a.bin","size":1})");
}

TEST_F(Release, BarsOnATerminalShowServerTextSafely) {
  release_v1();
  // The literal is split before "bad" because a hex escape takes every hex digit that follows: b,
  // a and d would become part of \x07. The bytes before it are a terminal's sequence for setting
  // the window title.
  grant("a.bin", {Reply{.status = 500,
                        .body = "\x1b]0;owned\x07"
                                "bad"}});
  file("a.bin", "data");
  auto r = run({"release", "upload", "-t", "v1", "a.bin"}, {.terminal = true});
  EXPECT_EQ(r.exit, 1);
  // The bar is drawn with its own control sequences; the server's text is not obeyed.
  EXPECT_NE(r.err.find("\r\x1b[2K\x1b[36ma.bin\x1b[0m ["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FAILED: 上传确认失败"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\x1b]0;"), std::string::npos);
}

// Fifty files with long names on 80 columns and 30 rows: the bars keep to
// the screen, and a finished bar still shows "done" with its label cut.
TEST_F(Release, ManyBarsStayWithinTheScreen) {
  release_v1();
  std::vector<std::string> args = {"release", "upload", "-t", "v1"};
  for (int i = 0; i < 50; ++i) {
    // Numbers from 100 to 149 keep all names the same length and start with 1, which the check for
    // "...1" below relies on.
    std::string n = "an-artifact-with-a-rather-long-name-" + std::to_string(100 + i) + ".tar.gz";
    grant(n);
    args.push_back(file(n, std::string(3000, 'x')));
  }
  // The size holds while this object lives, so it must be set up before the run. It matches the 80
  // by 30 screen that replays the output.
  ScopedTerminalSize size(80, 30);
  auto r = run(args, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  TerminalScreen screen(80, 30);
  // Starting on the bottom row is the hard case: each new line scrolls the screen, and a redraw
  // that moves up too far would show.
  screen.cursor_to_bottom();
  screen.feed(r.err);
  EXPECT_FALSE(screen.moved_above_top());
  EXPECT_FALSE(screen.wrapped());
  const auto lines = screen.all_lines();
  for (int i = 0; i < 50; ++i) {
    // A bar redrawn on the wrong row would leave a second copy behind. Zero is accepted too,
    // because files without a row of their own appear just in the summary.
    std::size_t seen = 0;
    for (const auto& l : lines) seen += l.find(std::to_string(100 + i) + ".tar.gz [") != std::string::npos;
    EXPECT_LE(seen, 1u) << i;
  }
  // 28 bars and this summary take 29 of the 30 rows, so the line accounts for the other 50 - 28 =
  // 22 files.
  const auto summary = std::find(lines.begin(), lines.end(), "… 另有 22 个文件：22 个完成");
  ASSERT_NE(summary, lines.end()) << r.err;
  // The loop below steps back 28 lines from the summary; with fewer lines before it, the iterator
  // would leave the vector, so the test stops here instead.
  ASSERT_GE(summary - lines.begin(), 28);
  for (auto l = summary - 28; l != summary; ++l) {
    EXPECT_TRUE(l->ends_with(" done")) << *l;
    // Cut in the middle, the label keeps the end that tells the files apart.
    EXPECT_TRUE(l->starts_with("an-")) << *l;
    EXPECT_NE(l->find("...1"), std::string::npos) << *l;
    EXPECT_NE(l->find(".tar.gz ["), std::string::npos) << *l;
  }
}

// Two uploads at once, never more: the first two meet inside the server (a
// serial upload never lets the second arrive, and the meeting's deadline
// fails the test), and no third is in flight beside them.
TEST_F(Release, UploadsRunAtMostConcurrencyAtOnce) {
  release_v1();
  // The handlers capture these by reference and can run at the same time, so the counters are
  // atomic and everything here has to outlive run().
  InFlight in;
  Meeting first_two(2);
  std::atomic<int> arrivals{0};
  std::atomic<bool> met{true};
  // The grant helper is not used because it sets a fixed reply for each PUT, and this test needs
  // its own handler there.
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url", [this](const RecordedRequest& r) {
    auto n = r.body.substr(r.body.find("\"asset_name\":\"") + 14);
    n = n.substr(0, n.find('"'));
    return Reply{.body = R"({"upload_url":")" + other_origin() + "/up/" + n + R"(","verify_url":")" + other_origin() +
                         "/verify/" + n + R"("})"};
  });
  std::vector<std::string> args = {"release", "upload", "-t", "v1", "-c", "2"};
  for (int i = 0; i < 6; ++i) {
    std::string n = "f" + std::to_string(i);
    file(n, n);
    args.push_back(n);
    fake.on("PUT", "/up/" + n, [&](const RecordedRequest&) {
      in.enter();
      // Just the first two arrivals wait for a partner. The comparison comes first, so uploads
      // three to six skip the meeting and do not hang waiting for someone.
      if (++arrivals <= 2 && !first_two.arrive()) met = false;
      in.leave();
      return Reply{.body = ""};
    });
    fake.on("POST", "/verify/" + n, Reply{.body = "{}"});
  }
  auto r = run(args);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(met) << "the first two uploads never ran at once";
  // The peak is compared for equality, so it fails on a third upload in flight as well as on
  // uploads that run one by one.
  EXPECT_EQ(in.peak.load(), 2);
}

TEST_F(Release, ExpansionChecksFilesBeforeAnyRequest) {
  file("dir/b.txt", "b");
  file("dir/a.txt", "a");
  file("dir/sub/c.txt", "c");
  file("x/a.txt", "other");
  // The folder holds a sub-folder and no file. Folders are not searched downwards, so this one
  // counts as having no files.
  fs::create_directories(work.path() / "only_dirs/sub");
  struct Case {
    std::vector<std::string> files;
    std::string err;
  } cases[] = {
      {{}, "错误: 未指定要上传的文件，请提供文件路径、glob pattern 或目录\n\n"},
      {{"missing.bin"}, "错误: missing.bin 不是有效的文件\n\n"},
      {{"only_dirs"}, "错误: 目录 only_dirs 中没有文件\n\n"},
      {{"*.none"}, "错误: glob pattern \"*.none\" 没有匹配到任何文件\n\n"},
      {{"[ab"}, "错误: 无效 glob pattern：[ab: 第 1 个字符处的 `[` 没有闭合\n\n"},
      {{"a**/x"}, "错误: 无效 glob pattern：a**/x: `**` 只能单独作为一级路径\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"release", "upload", "-t", "v1"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(fake.request_count(), 0u);

  // A folder gives its files in order (not its sub-folders); a second a.txt is skipped.
  release_v1();
  // Every upload fails here on purpose: the test needs just the names that were asked for, and
  // those are in the grant requests.
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url", Reply{.status = 500, .body = "x"});
  auto r = run({"release", "upload", "-t", "v1", "dir", "x/a.txt", "**/c.txt"});
  EXPECT_TRUE(r.err.starts_with("警告：跳过重复文件名 a.txt（保留先出现的）\n准备上传 3 个文件到 Release v1\n"))
      << r.err;
  // A set, because retries repeat each name and uploads that run together finish in no fixed
  // order. Cutting at the first comma drops the size and leaves {"asset_name":"a.txt".
  std::set<std::string> names;
  for (auto& q : fake.requests())
    if (q.method == "POST") names.insert(q.body.substr(0, q.body.find(',')));
  EXPECT_EQ(names, (std::set<std::string>{R"({"asset_name":"a.txt")", R"({"asset_name":"b.txt")",
                                          R"({"asset_name":"c.txt")"}));
}

TEST_F(Release, ConcurrencyZeroIsAUsageError) {
  // The range is checked while the arguments are parsed, so it applies even to a create without
  // files, and "a" does not have to exist.
  for (auto args : {std::vector<std::string>{"release", "upload", "-t", "v1", "a", "-c", "0"},
                    std::vector<std::string>{"release", "create", "-t", "v1", "-n", "N", "-c", "0"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("invalid value '0' for '--concurrency <CONCURRENCY>': 0 is not in 1..=255"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Release, DownloadOneAssetStreamsItToItsPlace) {
  release_v1(R"([{"name":"a.zip","browser_download_url":"https://cdn/a.zip"},{"name":"b.zip"}])");
  fake.on("GET", "/g/r/-/releases/download/v1/a.zip", Reply{.body = "zipdata"});
  fake.on("GET", "/g/r/-/releases/download/v1/b.zip",
          std::vector<Reply>{Reply{.body = "fresh"}, Reply{.status = 500, .body = "oops"}});
  fs::create_directories(work.path() / "out");
  // The output folder exists already, so the file goes inside it under the asset's name.
  auto r = run({"release", "download", "v1", "a.zip", "-o", "out"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("out/a.zip"), "zipdata");
  EXPECT_EQ(r.err, "✓ 已下载 out/a.zip (7 B)\n");
  // The bytes come through the API's download route, with the token. The asset's own address is
  // not used for this.
  EXPECT_EQ(fake.requests().back().header("Authorization").value_or(""), "Bearer tok");

  auto share = run({"release", "download", "v1", "a.zip", "--share"});
  EXPECT_EQ(share.out, "https://cdn/a.zip\n");
  auto share_b = run({"release", "download", "v1", "b.zip", "--share"});
  // b.zip has no address in the release, so --share falls back to the API's download route.
  EXPECT_EQ(share_b.out, fake.base_url() + "/g/r/-/releases/download/v1/b.zip\n");

  // A symbolic link at the target is replaced, not written through.
  file("victim.txt", "keep");
  fs::create_symlink(work.path() / "victim.txt", work.path() / "b.zip");
  // Opening the link for writing would put "fresh" into victim.txt. The link itself has to give
  // way to a regular file.
  auto b = run({"release", "download", "v1", "b.zip"});
  EXPECT_EQ(b.exit, 0) << b.err;
  EXPECT_EQ(read("victim.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(work.path() / "b.zip"));
  EXPECT_EQ(read("b.zip"), "fresh");

  // A failed download leaves the earlier file as it was, and no temporary file.
  auto failed = run({"release", "download", "v1", "b.zip"});
  EXPECT_EQ(failed.exit, 1);
  EXPECT_EQ(failed.err, "错误: 下载附件失败 (HTTP 500): oops\n\n");
  EXPECT_EQ(read("b.zip"), "fresh");
  // The full listing of the folder would show any partial file left behind by the failed download.
  EXPECT_EQ(names_in(), (std::vector<std::string>{"b.zip", "out", "victim.txt"}));

  auto none = run({"release", "download", "v1", "c.zip"});
  EXPECT_EQ(none.err, "错误: Release \"v1\" 中没有附件 \"c.zip\"\n\n");
  auto no_name = run({"release", "download", "v1"});
  EXPECT_EQ(no_name.err, "错误: 缺少文件名：指定 <FILENAME> 或用 -p/--pattern\n\n");
}

TEST_F(Release, DownloadByPatternKeepsNamesInsideTheFolder) {
  release_v1(R"([{"name":"a.deb"},{"name":"b.rpm"},{"name":"c.deb"}])");
  fake.on("GET", "/g/r/-/releases/download/v1/a.deb", Reply{.body = "A"});
  fake.on("GET", "/g/r/-/releases/download/v1/c.deb", Reply{.body = "C"});
  // pkgs/new does not exist yet, parent included, and is created. b.rpm has no route and is not
  // matched, so it must not be asked for.
  auto r = run({"release", "download", "v1", "-p", "*.deb", "-o", "pkgs/new"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(read("pkgs/new/a.deb"), "A");
  EXPECT_EQ(read("pkgs/new/c.deb"), "C");
  EXPECT_FALSE(exists("pkgs/new/b.rpm"));
  EXPECT_TRUE(r.err.starts_with("匹配 2 个附件，开始下载到 pkgs/new\n")) << r.err;

  auto nomatch = run({"release", "download", "v1", "-p", "*.exe"});
  // A pattern without a match is a note and exit code 0, while a malformed pattern or a missing
  // named asset is an error.
  EXPECT_EQ(nomatch.exit, 0);
  EXPECT_EQ(nomatch.err, "Release \"v1\" 中没有附件匹配 pattern \"*.exe\"\n");
  auto bad = run({"release", "download", "v1", "-p", "[x"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_TRUE(bad.err.starts_with("错误: 无效 glob pattern：[x: ")) << bad.err;

  // Names from the server that would leave the folder are refused.
  const std::pair<const char*, const char*> evil_names[] = {
      {"../evil.deb", "../*"}, {"/tmp/evil.deb", "/tmp/*"}, {"sub/../../evil.deb", "sub/../../*"}, {"..", "*"}};
  for (auto [evil, pattern] : evil_names) {
    SCOPED_TRACE(evil);
    release_v1(std::string(R"([{"name":")") + evil + R"("}])");
    auto e = run({"release", "download", "v1", "-p", pattern, "-o", "pkgs"});
    EXPECT_EQ(e.exit, 1);
    EXPECT_NE(e.err.find("拒绝写入"), std::string::npos) << e.err;
    // The last request is still the release lookup: the name is refused before its download
    // begins.
    EXPECT_EQ(fake.requests().back().path, "/g/r/-/releases/tags/v1");
    EXPECT_FALSE(exists("evil.deb"));
  }
}

// What the command line says is judged before the release is asked for.
TEST_F(Release, DownloadArgumentsAreJudgedBeforeTheFirstRequest) {
  file("afile", "mine");
  // No release is set up, since none of these reaches the server. The names are refused although
  // ../x.zip and sub/x.zip could be valid paths: an asset name has to be a plain file name.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-p", "[x"}, "错误: 无效 glob pattern：[x: "},
      {{"../x.zip"}, "错误: 拒绝写入 ../x.zip：附件名不是单纯的文件名\n"},
      {{"sub/x.zip", "-o", "."}, "错误: 拒绝写入 sub/x.zip：附件名不是单纯的文件名\n"},
      {{"-p", "*", "-o", "afile"}, "错误: 创建输出目录 afile 失败: 不是目录\n"},
  };
  for (const auto& [extra, error] : cases) {
    SCOPED_TRACE(error);
    std::vector<std::string> args = {"release", "download", "v1"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.starts_with(error)) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
  EXPECT_EQ(read("afile"), "mine");
}

TEST_F(Release, AssetDeleteFindsTheAssetBeforeAsking) {
  release_v1(R"([{"id":"4","name":"a.zip"}])");
  auto missing = run({"release", "asset-delete", "v1", "--asset", "b.zip"});
  EXPECT_EQ(missing.exit, 1);
  // Empty output shows that no question was asked: confirming makes no sense for an asset that is
  // not there.
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "错误: 在 Release \"v1\" 中未找到附件 \"b.zip\"\n\n");
  fake.on("DELETE", "/g/r/-/releases/9/assets/4",
          std::vector<Reply>{Reply{.status = 204}, Reply{.status = 500, .body = "no"}});
  // Without --confirm the answer is read from the input. delete-asset is accepted as another name
  // for asset-delete.
  auto ok = run({"release", "delete-asset", "v1", "--asset", "a.zip"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(ok.exit, 0) << ok.err;
  EXPECT_EQ(ok.err, "✓ 附件 \"a.zip\" 已从 Release \"v1\" 中删除\n");
  auto refused = run({"release", "asset-delete", "v1", "--asset", "a.zip", "--confirm"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.err.find("✓"), std::string::npos);
}

TEST_F(Release, AssetStatsSumsPerRelease) {
  fake.on("GET", "/g/r/-/releases",
          Reply{.body = R"([{"name":"One","tag_name":"v1","assets":[{"size":1000},{"size":24}]},{"name":"Empty"}])"});
  auto r = run({"release", "asset-stats"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100");
  // A release without assets gets no row. The total is 1000 + 24 = 1024 bytes.
  EXPECT_EQ(r.out.find("Empty"), std::string::npos);
  EXPECT_NE(r.out.find("1.0 KB"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("Total Size: 1024 (1.0 KB)\n")) << r.out;
}

TEST_F(Release, AssetCleanSelectsByStrategyAndCountsFailures) {
  EXPECT_EQ(run({"release", "asset-clean"}).err, "请指定删除策略，使用 -h 查看帮助\n");
  EXPECT_EQ(fake.request_count(), 0u);
  fake.on(
      "GET", "/g/r/-/releases",
      Reply{.body = R"([{"id":"A","name":"A","tag_name":"v4","assets":[{"id":"a1","name":"x"},{"id":"a2","name":"y"}]},
                           {"id":"B","name":"B","tag_name":"v3"},
                           {"id":"C","name":"C","tag_name":"old-2","assets":[{"id":"c1","name":"z"}]},
                           {"id":"D","name":"D","tag_name":"old-1","assets":[{"id":"d1","name":"p","created_at":"T"},
                             {"id":"d2","name":"q"},{"id":"d3","name":"r"}]}])"});
  // A dry run asks nothing and deletes nothing, with -y or without it (a
  // "yes" waits on the input, should it ask).
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    // Releases without assets do not count towards the number kept: B is passed over, A and C are
    // the two kept, and the three assets of D remain to be deleted.
    std::vector<std::string> args = {"release", "asset-clean", "--keep-num", "2", "--dry-run"};
    if (yes) args.push_back("-y");
    auto dry = run(args, {.stdin_text = "yes\n"});
    EXPECT_EQ(dry.exit, 0);
    EXPECT_EQ(fake.requests().back().query, "page=1&page_size=1000");
    EXPECT_EQ(dry.out, "");
    EXPECT_EQ(dry.err,
              "release: D, asset: p, created: T\nrelease: D, asset: q, created: \nrelease: D, asset: r, created: \n\n"
              "dry-run: 共 3 个附件将被删除（未真删）\n");
    EXPECT_TRUE(sent("DELETE", "/").empty());
  }
  fake.on("DELETE", "/g/r/-/releases/C/assets/c1", Reply{.status = 500, .body = "x"});
  // The tag prefix wins over --keep-num.
  auto r = run({"release", "asset-clean", "--tag-prefix", "old-2", "--keep-num", "0", "-y"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("✗ 删除失败：release: C, asset: z, created: , 错误："), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("错误: Release 附件清理完成，但有 1 个删除失败\n\n")) << r.err;
  // With nothing selected the command ends with a note and asks no question, although -y is not
  // given.
  auto none = run({"release", "asset-clean", "--release-prefix", "zzz"});
  EXPECT_EQ(none.err, "没有需要清理的附件\n");
}

TEST_F(Release, ConflictsAndRangesStopAtTheParser) {
  // These are refused as usage errors with exit code 2, where a command that fails while running
  // gives 1. notes.md does not exist, yet the conflict with -b is what counts, and 256 is one
  // above the highest concurrency.
  const std::vector<std::vector<std::string>> cases = {
      {"release", "create", "-t", "v1", "-n", "N", "-b", "x", "-F", "notes.md"},
      {"release", "create", "-t", "v1", "-n", "N", "-c", "256"},
      {"release", "view", "v1", "--latest"},
      {"release", "download", "v1", "a.zip", "-p", "*.zip"},
      {"release", "asset-delete", "v1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
