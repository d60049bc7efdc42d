// issue create and issue comment with --attach: files checked, grants asked
// for, bytes streamed to storage on the plain client, links appended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "cli/commands/issue/attachment.h"
#include "cli/kit/upload_body.h"

namespace quarn::test {
namespace {

// Runs issue create and issue comment with --attach against one fake that plays both the platform
// and the storage server. The platform's reply grants an upload address and a link for a file, the
// command PUTs the bytes to that address, and the links end up in the text of the issue or
// comment. The helpers build matching pieces: file() writes the input, storage() the signed
// address and grant() the reply. Two further tests call the upload body and the attachment check
// directly, without a command.
class IssueAttach : public HandlerTest {
 protected:
  // The option has to precede the subcommand, so it is inserted at the front. args is taken by
  // value because it is changed and then moved on.
  HandlerResult in_repo(std::vector<std::string> args, const HandlerOptions& o = {}) {
    args.insert(args.begin(), {"--repo", "g/r"});
    return run(std::move(args), o);
  }
  std::string file(const std::string& name, const std::string& content) {
    const auto p = dir.path() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  // A storage address on the fake, signed in its query.
  std::string storage(const std::string& name) {
    return fmt::format("http://127.0.0.1:{}/oss/{}?sig=SECRET", fake.port(), name);
  }
  // Doubled braces are literal ones for fmt. The link is inserted unescaped, so it must not
  // contain quotes or backslashes.
  std::string grant(const std::string& name, const std::string& link) {
    return fmt::format(R"({{"upload_url":"{}","asset_link":"{}"}})", storage(name), link);
  }
  TempDir dir;
};

TEST(AttachmentKinds, ByExtension) {
  using cli::issue::content_kind_for;
  EXPECT_EQ(content_kind_for("photo.PNG").content_type, "image/png");
  EXPECT_TRUE(content_kind_for("photo.PNG").is_image);
  // The last extension decides: archive.tar.gz is judged by gz. Case is ignored, as photo.PNG and
  // x.JPEG show.
  EXPECT_EQ(content_kind_for("archive.tar.gz").content_type, "application/gzip");
  EXPECT_EQ(content_kind_for("README").content_type, "application/octet-stream");
  // A leading dot alone does not make an extension, and neither does a trailing one, so both names
  // fall back to the general type.
  EXPECT_EQ(content_kind_for(".png").content_type, "application/octet-stream");
  EXPECT_EQ(content_kind_for("a.").content_type, "application/octet-stream");
  EXPECT_EQ(content_kind_for("x.JPEG").content_type, "image/jpeg");
  EXPECT_EQ(content_kind_for("n.markdown").content_type, "text/markdown");
  EXPECT_FALSE(content_kind_for("d.pdf").is_image);
}

// The body an attachment's upload streams (the one file body of every upload,
// with the file's name for its failures).
TEST_F(IssueAttach, AnUploadBodyStopsAtTheAnnouncedLength) {
  const auto p = file("grown.bin", "0123456789");
  const int fd = ::open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The file holds more than was announced (it grew after its length was taken).
  api::Request grown;
  // Four bytes are announced for a file of ten. The reader returns the number of bytes it filled
  // and 0 at the end, so the loop below stops after "0123" although more could be read.
  cli::transfer::stream_body_from(grown, fd, 4, {}, {.path = p});
  char buf[64];
  std::string sent;
  for (std::size_t n; (n = grown.body_reader(buf, sizeof buf)) > 0;) sent.append(buf, n);
  EXPECT_EQ(sent, "0123");
  // It holds less: the upload fails rather than send short.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  api::Request shrunk;
  // Twenty bytes are announced but ten exist. The first read delivers those ten, and the next one
  // finds the file at its end with ten still owed and throws. The descriptor had to be rewound
  // first, because the earlier reads moved its position.
  cli::transfer::stream_body_from(shrunk, fd, 20, {}, {.path = p});
  EXPECT_EQ(shrunk.body_reader(buf, sizeof buf), 10u);
  try {
    shrunk.body_reader(buf, sizeof buf);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "文件在上传过程中变短: " + p);
  }
  // Abandoned: the next piece is refused.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  // The flag is already set when the first piece is requested, so the reader refuses at once, even
  // though the file has bytes to give.
  std::atomic<bool> abandon{true};
  api::Request stopped;
  cli::transfer::stream_body_from(stopped, fd, 10, {}, {.path = p, .abandon = &abandon});
  try {
    stopped.body_reader(buf, sizeof buf);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "上传已取消");
  }
  ::close(fd);
}

TEST_F(IssueAttach, PreparationRefusesWhatCannotBeUploaded) {
  using cli::issue::prepare_issue_attachments;
  const std::string empty = file("empty.txt", "");
  // Returns the error with its causes joined on, or "ok" if nothing was thrown. The missing file
  // needs the causes, since the system's reason is one of them.
  auto message = [](const std::vector<std::string>& paths) {
    try {
      prepare_issue_attachments(paths);
    } catch (const Error& e) {
      return e.chain();
    }
    return std::string("ok");
  };
  EXPECT_EQ(message({dir.str()}), "不是文件: " + dir.str());
  // Unlike a group logo, an empty attachment is refused.
  EXPECT_EQ(message({empty}), "空文件不允许上传: " + empty);
  EXPECT_EQ(message({dir.str() + "/missing"}),
            "无法读取文件元数据: " + dir.str() + "/missing: No such file or directory");
  const auto ok = prepare_issue_attachments({file("a.png", "PNG")});
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].name, "a.png");
  EXPECT_EQ(ok[0].size, 3);
  EXPECT_TRUE(ok[0].is_image);
}

TEST_F(IssueAttach, CreateUploadsImagesThenFilesAndAppendsTheirLinks) {
  const auto a = file("a.png", "AAAA"), b = file("b.jpg", "BB"), d = file("d.pdf", "PDF!");
  // Grants are matched to files by position within their own list: the first image address belongs
  // to a.png and the second to b.jpg, the order in which the request below names them.
  fake.on(
      "POST", "/g/r/-/issues/asset-groups",
      Reply{.body = fmt::format(R"({{"image_upload_urls":[{},{}],"file_upload_urls":[{}]}})",
                                grant("a", "![a.png](la)"), grant("b", "![b.jpg](lb)"), grant("d", "[d.pdf](ld)"))});
  for (const char* n : {"/oss/a", "/oss/b", "/oss/d"}) fake.on("PUT", n, Reply{.status = 200});
  fake.on("POST", "/g/r/-/issues", Reply{.body = R"({"number":"12"})"});
  // The files are given as d, a, b, once as a comma list and once as a repeated flag. Images are
  // then put ahead of other files, so the links come out as a, b, d.
  auto r = in_repo({"issue", "create", "-t", "T", "-b", "text\n\n", "--attach", d + "," + a, "--attach", b});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/12\n");
  EXPECT_NE(r.err.find("⬆ 申请 3 个附件上传 URL (image=2, file=1) ...\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("✓ 已创建 Issue #12: T\n"), std::string::npos);
  const auto reqs = fake.requests();
  std::string group_body, create_body;
  // Requests are picked out by path, not by index, so the test does not depend on the order in
  // which the uploads arrive.
  for (const auto& q : reqs) {
    if (q.path == "/g/r/-/issues/asset-groups") group_body = q.body;
    if (q.path == "/g/r/-/issues") create_body = q.body;
    if (q.method == "PUT") {
      // Storage is a different party from the platform: the signature in the query is what admits
      // the upload, and neither the token nor the platform's Accept type may be sent.
      EXPECT_EQ(q.header("Authorization"), std::nullopt);
      EXPECT_NE(q.header("Accept").value_or(""), "application/vnd.quarn.api+json");
      EXPECT_EQ(q.query, "sig=SECRET");
      EXPECT_EQ(q.header("Content-Length"), std::to_string(q.body.size()));
      if (q.path == "/oss/a") EXPECT_EQ(q.body, "AAAA");
      if (q.path == "/oss/a") EXPECT_EQ(q.header("Content-Type"), "image/png");
      if (q.path == "/oss/d") EXPECT_EQ(q.header("Content-Type"), "application/pdf");
    }
  }
  EXPECT_EQ(group_body, R"({"file_assets":[{"content_type":"application/pdf","name":"d.pdf","size":4}],)"
                        R"("image_assets":[{"content_type":"image/png","name":"a.png","size":4},)"
                        R"({"content_type":"image/jpeg","name":"b.jpg","size":2}]})");
  // The j delimiter is needed because the text contains a closing parenthesis followed by a quote,
  // which would end a plain raw string. The body was given with two trailing line breaks, and
  // still just one blank line separates it from the links.
  EXPECT_EQ(create_body, R"j({"assignees":[],"body":"text\n\n![a.png](la)\n![b.jpg](lb)\n[d.pdf](ld)",)j"
                         R"j("labels":[],"priority":"","title":"T"})j");
}

TEST_F(IssueAttach, CreateRefusesMoreThanSixteenBeforeTouchingAFile) {
  std::vector<std::string> args{"issue", "create", "-t", "T", "-b", ""};
  // None of these files exists. If the command looked at them before counting, the error would be
  // about reading a file and not about the limit of 16.
  for (int i = 0; i < 17; ++i) args.insert(args.end(), {"--attach", "/nonexistent/" + std::to_string(i)});
  auto r = in_repo(args);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(
      r.err,
      "错误: 一次最多上传 16 个附件，当前 17 个，请拆批；或先创建 issue 再用 `issue comment add --attach` 追加\n\n");
  // An attachment takes two arguments, the flag and the path, so dropping two leaves 16.
  args.resize(args.size() - 2);
  r = in_repo(args);  // 16: the files are looked at
  EXPECT_TRUE(r.err.starts_with("错误: 无法读取文件元数据: /nonexistent/0")) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(IssueAttach, CreateRefusesAGrantCountThatDoesNotPair) {
  const auto a = file("a.png", "A"), b = file("b.png", "B");
  // One grant comes back for two images. With pairing by position there is no telling which image
  // it belongs to, so the command gives up.
  fake.on("POST", "/g/r/-/issues/asset-groups",
          Reply{.body = fmt::format(R"({{"image_upload_urls":[{}]}})", grant("a", "l"))});
  auto r = in_repo({"issue", "create", "-t", "T", "-b", "", "--attach", a + "," + b});
  // Skips the progress line that is printed before the error.
  EXPECT_EQ(r.err.substr(r.err.find("错误")), "错误: image_upload_urls 数量(1)与请求图片数(2)不一致，无法配对\n\n");
  // The one request is the one for grants: the count is checked before anything is uploaded.
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(IssueAttach, AStorageRefusalFailsWithoutTheSignatureAndCreatesNothing) {
  const auto a = file("a.txt", "A");
  fake.on("POST", "/g/r/-/issues/asset-groups",
          Reply{.body = fmt::format(R"({{"file_upload_urls":[{}]}})", grant("a", "l"))});
  fake.on("PUT", "/oss/a", Reply{.status = 403, .body = "AccessDenied", .content_type = "text/plain"});
  auto r = in_repo({"issue", "create", "-t", "T", "-b", "", "--attach", a});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.ends_with("错误: OSS 返回 403 Forbidden：AccessDenied\n\n")) << r.err;
  // Uploading comes before creating, so a refused upload must not leave an issue behind.
  for (const auto& q : fake.requests()) EXPECT_NE(q.path, "/g/r/-/issues");
}

TEST_F(IssueAttach, ATransportFailureNamesTheAddressWithoutItsQuery) {
  ReservedPort closed;
  const auto a = file("a.txt", "A");
  const std::string url = fmt::format("http://127.0.0.1:{}/oss/a?sig=SECRET", closed.port());
  fake.on("POST", "/g/r/-/issues/asset-groups",
          Reply{.body = fmt::format(R"({{"file_upload_urls":[{{"upload_url":"{}","asset_link":"l"}}]}})", url)});
  auto r = in_repo({"issue", "create", "-t", "T", "-b", "", "--attach", a});
  EXPECT_EQ(r.exit, 1);
  // The address is expected without its query, since the query holds the signature. The
  // transport's reason follows and is left open.
  EXPECT_NE(r.err.find(fmt::format("错误: PUT 失败: http://127.0.0.1:{}/oss/a", closed.port())), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
}

TEST_F(IssueAttach, OnlyHttpAndHttpsStorageAddressesAreUsed) {
  const auto a = file("a.txt", "A");
  for (const char* url : {"file:///etc/passwd", "ftp://h/x?sig=SECRET", "gopher://h/"}) {
    fake.on("POST", "/g/r/-/issues/asset-groups",
            Reply{.body = fmt::format(R"({{"file_upload_urls":[{{"upload_url":"{}","asset_link":"l"}}]}})", url)});
    auto r = in_repo({"issue", "create", "-t", "T", "-b", "", "--attach", a});
    EXPECT_EQ(r.exit, 1);
    // The message names the file and not the address, which keeps the signature out of it.
    EXPECT_TRUE(r.err.ends_with("错误: upload_url 不是 http/https 地址: a.txt\n\n")) << r.err;
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos);
  }
  fake.on("POST", "/g/r/-/issues/asset-groups",
          Reply{.body = R"({"file_upload_urls":[{"upload_url":"","asset_link":"l"}]})"});
  EXPECT_TRUE(in_repo({"issue", "create", "-t", "T", "-b", "", "--attach", a})
                  .err.ends_with("错误: upload_url 为空: a.txt\n\n"));
}

TEST_F(IssueAttach, CommentAsksOneGrantPerFileAndUploadsAtMostFiveAtOnce) {
  constexpr int kFiles = 8;
  std::vector<std::string> args{"issue", "comment", "7", "-b", "hi"};
  // Even numbers become .txt and odd ones .png, so both grant routes are used in turn.
  for (int i = 0; i < kFiles; ++i) {
    args.insert(args.end(), {"--attach", file(fmt::format("f{}.{}", i, i % 2 ? "png" : "txt"), "x")});
  }
  // Numbers the grants in the order in which they are asked for, across both routes. The expected
  // links then hold only if the command asks in the order of the files.
  std::atomic<int> next{0};
  auto grant_for = [&](const RecordedRequest&) {
    const int i = next++;
    return Reply{.body = grant(fmt::format("f{}", i), fmt::format("[f{}](l{})", i, i))};
  };
  fake.on("POST", "/g/r/-/issues/7/comment-image-asset-upload-url", FakePlatform::Handler(grant_for));
  fake.on("POST", "/g/r/-/issues/7/comment-file-asset-upload-url", FakePlatform::Handler(grant_for));
  std::mutex mu;
  std::condition_variable cv;
  int in_flight = 0, most = 0, started = 0;
  // Each upload holds until five run at once or every upload has started:
  // without a bound all eight would be in flight together.
  auto hold = [&](const RecordedRequest&) {
    std::unique_lock lock(mu);
    ++started;
    most = std::max(most, ++in_flight);
    cv.notify_all();
    // The fifth upload sees five in flight and leaves, the count drops to four and the others go
    // on waiting; the sixth and seventh pass in the same way. With the eighth, started reaches
    // kFiles and stays there, which frees the rest. Without that second condition the last four
    // would wait for the timeout.
    cv.wait_for(lock, std::chrono::seconds(600), [&] { return in_flight >= 5 || started == kFiles; });
    --in_flight;
    return Reply{.status = 200};
  };
  for (int i = 0; i < kFiles; ++i) fake.on("PUT", fmt::format("/oss/f{}", i), FakePlatform::Handler(hold));
  fake.on("POST", "/g/r/-/issues/7/comments", Reply{.body = R"({"id":"99"})"});
  auto r = in_repo(args);
  EXPECT_EQ(r.exit, 0) << r.err;
  // Equality checks both sides: more than five means there is no bound, fewer means the uploads do
  // not use the whole of it.
  EXPECT_EQ(most, 5);
  EXPECT_NE(r.err.find("⬆ 申请上传 URL: f0.txt (1 bytes)\n⬆ 申请上传 URL: f1.png (1 bytes)\n"), std::string::npos);
  EXPECT_NE(r.err.find("✓ 已在 Issue #7 上发表评论 (id=99)\n"), std::string::npos);
  const auto reqs = fake.requests();
  // Links follow the order of the files, not the order in which uploads finish. Images are not
  // moved to the front here, as they are for create: f0.txt stays ahead of f1.png.
  EXPECT_EQ(reqs.back().body,
            R"j({"body":"hi\n\n[f0](l0)\n[f1](l1)\n[f2](l2)\n[f3](l3)\n[f4](l4)\n[f5](l5)\n[f6](l6)\n[f7](l7)"})j");
}

TEST_F(IssueAttach, CommentEditModesRefuseAttachments) {
  const auto a = file("a.txt", "A");
  // Both edit modes are refused before any request, and no reply is registered for them.
  auto r = in_repo({"issue", "comment", "7", "-b", "x", "--id", "3", "--attach", a});
  EXPECT_EQ(r.err, "错误: --id 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）\n\n");
  r = in_repo({"issue", "comment", "7", "-b", "x", "--edit-last", "--attach", a});
  EXPECT_EQ(r.err, "错误: --edit-last 模式不支持 --attach（编辑已存在评论加附件不在本命令范围内）\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(IssueAttach, CommentEditLastPicksTheUsersLatestComment) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  // Comment 2 is the newest but has another author. Comments 1 and 3 share a date, and the one
  // later in the list has to win; a PATCH is registered for 3 alone.
  fake.on("GET", "/g/r/-/issues/7/comments",
          Reply{.body = R"([{"id":"1","author":{"username":"me"},"created_at":"2024-01-02"},
                            {"id":"2","author":{"username":"other"},"created_at":"2025-01-01"},
                            {"id":"3","author":{"username":"me"},"created_at":"2024-01-02"}])"});
  fake.on("PATCH", "/g/r/-/issues/7/comments/3", Reply{.body = R"({"id":"3"})"});
  // A dash as the body file means stdin, which holds the new text.
  auto r = in_repo({"issue", "comment", "7", "-F", "-", "--edit-last"}, {.stdin_text = "new"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已编辑 Issue #7 上的评论 (id=3)\n");
  EXPECT_EQ(fake.requests().back().body, R"({"body":"new"})");
  EXPECT_EQ(in_repo({"issue", "comment", "7"}).err, "错误: 请通过 -b/--body 或 -F/--body-file 提供评论正文\n\n");
}

}  // namespace
}  // namespace quarn::test
