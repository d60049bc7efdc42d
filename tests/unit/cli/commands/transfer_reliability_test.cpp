// Transfers against a server that cuts the connection halfway: the upload
// exchange is repeated as the release upload says and then fails clearly,
// and a cut download leaves nothing at its target (an earlier file stays).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "api/client/client.h"
#include "cli/kit/download_file.h"
#include "support/transfer_server.h"
#include "transfer_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Sets the transfer commands against a server that closes the connection before a body is
// complete. The fake platform answers the API calls, and its replies hand out URLs of a
// TransferServer, whose handler decides how many bytes to read or send before closing. The checks
// then cover exit codes, messages, recorded retry waits and what is left on disk. The last test
// skips the command line and calls download_to_file directly.
class CutTransfers : public TransferTest {};

TEST_F(CutTransfers, AnUploadCutHalfwayIsRepeatedThenFailsClearly) {
  // The handler counts while run() blocks the test thread, so the counter is shared between
  // threads.
  std::atomic<int> puts{0};
  TransferServer srv([&](const TransferRequest& req, TransferConn& conn) {
    if (req.method == "PUT") {
      ++puts;
      // Half of the 4 MiB body is taken and no status is sent, so the client sees a broken
      // connection and not an HTTP error.
      conn.read_body(req.content_length / 2);
      conn.close();
      return;
    }
    conn.reply(200, "{}");
  });
  fake.on("GET", "/g/r/-/releases/tags/v1", Reply{.body = R"({"id":"9"})"});
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          Reply{.body = R"({"upload_url":")" + srv.url("/up?X-Sig=S3CRET") + R"(","verify_url":")" + srv.url("/v") +
                        R"("})"});
  file("big.bin", std::string(4 << 20, 'b'));
  auto r = run({"release", "upload", "-t", "v1", "big.bin"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(puts.load(), 3);
  // Three attempts have two gaps: 400 ms, then double that. Nothing is waited after the last
  // failure.
  EXPECT_EQ(waits(), (std::vector<long>{400, 800}));
  EXPECT_NE(r.err.find("  ✗ big.bin: 网络错误"), std::string::npos) << r.err;
  // The upload URL carries a signature in its query, which must not reach the error output.
  EXPECT_EQ(r.err.find("S3CRET"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("错误: 上传完成：0 成功，1 失败\n\n")) << r.err;
}

TEST_F(CutTransfers, AnUploadCutOnceSucceedsOnTheNextAttempt) {
  std::atomic<int> puts{0};
  TransferServer srv([&](const TransferRequest& req, TransferConn& conn) {
    // The method is tested first, so other requests leave the counter alone. The first PUT makes
    // it 1 and is cut; the second makes it 2 and falls through to the full read.
    if (req.method == "PUT" && ++puts == 1) {
      conn.read_body(req.content_length / 3);
      conn.close();
      return;
    }
    conn.read_body(req.content_length);
    conn.reply(200, "{}");
  });
  fake.on("GET", "/g/r/-/releases/tags/v1", Reply{.body = R"({"id":"9"})"});
  fake.on("POST", "/g/r/-/releases/9/asset-upload-url",
          Reply{.body = R"({"upload_url":")" + srv.url("/up") + R"(","verify_url":")" + srv.url("/v") + R"("})"});
  file("big.bin", std::string(1 << 20, 'b'));
  auto r = run({"release", "upload", "-t", "v1", "big.bin"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(puts.load(), 2);
  EXPECT_EQ(waits(), (std::vector<long>{400}));
}

TEST_F(CutTransfers, ADownloadCutHalfwayLeavesTheEarlierFileAndNoPartialOne) {
  TransferServer srv([&](const TransferRequest&, TransferConn& conn) {
    conn.send_head(200, 1 << 20, "Content-Type: application/octet-stream\r\n");
    // 524288 of the announced 1048576 bytes are sent, so the missing half is what tells the client
    // that the file is incomplete.
    conn.send_fill(1 << 19);
    conn.close();
  });
  fake.on("GET", "/g/r/-/git/contents/d",
          Reply{.body = R"({"type":"tree","entries":[{"path":"d/a.bin"},{"path":"d/b.bin"}]})"});
  for (const char* p : {"d/a.bin", "d/b.bin"})
    fake.on("GET", std::string("/g/r/-/git/contents/") + p,
            Reply{.body = std::string(R"({"type":"lfs","path":")") + p + R"(","size":1048576,"lfs_download_url":")" +
                          srv.url("/lfs") + R"("})"});
  file("d/a.bin", "previous");
  auto r = run({"download", "--files", "d"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(read("d/a.bin"), "previous");
  // A partial b.bin or a leftover temporary file would appear in this listing beside a.bin.
  EXPECT_EQ(names_in("d"), (std::vector<std::string>{"a.bin"}));
  EXPECT_NE(r.err.find("下载完成：0 成功，2 失败"), std::string::npos) << r.err;
}

TEST_F(CutTransfers, AReleaseAssetCutHalfwayIsNotWritten) {
  TransferServer srv([&](const TransferRequest&, TransferConn& conn) {
    conn.send_head(200, 4096);
    conn.send_fill(100);
    conn.close();
  });
  // The asset's bytes come from the API origin; point that at the cutting server.
  api::ApiClient client =
      api::create_api_client("http://127.0.0.1:" + std::to_string(srv.port()), fake.web_url(), "tok", "g/r");
  api::Request req;
  req.url = srv.url("/g/r/-/releases/download/v1/a.zip");
  file("a.zip", "old");
  // Only 100 of 4096 bytes arrive. Called directly, the failure is an exception, with no exit code
  // to check.
  EXPECT_THROW(cli::transfer::download_to_file(client.raw_client, req, work.path() / "a.zip"), Error);
  EXPECT_EQ(read("a.zip"), "old");
  EXPECT_EQ(names_in(), (std::vector<std::string>{"a.zip"}));
}

}  // namespace
}  // namespace quarn::test
