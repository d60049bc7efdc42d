// Streamed downloads arrive byte for byte whatever their size: the pieces the
// transport hands over are gathered before they are written, and what is
// still gathered at the end reaches the file before it is renamed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/kit/download_file.h"
#include "support/run_cli.h"
#include "support/transfer_server.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// The server's filler at offset `at`: "0123456789" over and over, restarted
// every MiB, so that a piece lost, doubled or out of place shows.
char filler_at(std::uint64_t at) { return static_cast<char>('0' + (at % (1 << 20)) % 10); }

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(StreamedDownload, EverySizeArrivesByteForByte) {
  TransferServer srv([](const TransferRequest& req, TransferConn& conn) {
    const std::uint64_t size = std::stoull(req.path.substr(1));
    conn.send_head(200, size, "Content-Type: application/octet-stream\r\n");
    conn.send_fill(size);
  });
  TempDir dir;
  api::HttpClient http;
  // Around the 16 KiB pieces of the transport and the 256 KiB runs written.
  for (std::uint64_t size : {0ULL, 1ULL, 16383ULL, 16385ULL, 262143ULL, 262144ULL, 262145ULL, 3 * 262144ULL + 4097ULL,
                             (1ULL << 20) + 17ULL}) {
    SCOPED_TRACE(size);
    api::Request req;
    req.url = srv.url("/" + std::to_string(size));
    std::uint64_t announced = 0, advanced = 0;
    cli::transfer::Progress progress{.length = [&](std::uint64_t n) { announced = n; },
                                     .advance = [&](std::uint64_t n) { advanced += n; }};
    const fs::path target = dir.path() / "out.bin";
    auto f = cli::transfer::download_to_file(http, req, target, progress);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.bytes, size);
    EXPECT_EQ(announced, size);
    EXPECT_EQ(advanced, size);
    const std::string got = read_all(target);
    ASSERT_EQ(got.size(), size);
    std::uint64_t wrong = 0;
    while (wrong < size && got[wrong] == filler_at(wrong)) ++wrong;
    EXPECT_EQ(wrong, size) << "first wrong byte";
  }
}

}  // namespace
}  // namespace quarn::test
