// The shipped program has no test hook for its credential store: the
// variable that makes the test build keep secrets in a plain file does
// nothing to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/fake_platform.h"
#include "support/run_cli.h"

namespace {

using quarn::test::FakePlatform;
using quarn::test::Reply;
using quarn::test::TempDir;
using quarn::test::TempHome;
using quarn::test::TestCertificates;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShippedBinary, HoldsNoTraceOfTheTestCredentialStore) {
  std::string bin = file_bytes(quarn::test::quarn_bin());
  ASSERT_FALSE(bin.empty());
  EXPECT_EQ(bin.find("QUARN_TEST_CREDENTIAL_BACKEND"), std::string::npos);
  EXPECT_EQ(bin.find("fake credential store failure"), std::string::npos);
  // The test build does carry it, so the search above can find it.
  EXPECT_NE(file_bytes(quarn::test::quarn_test_bin()).find("QUARN_TEST_CREDENTIAL_BACKEND"), std::string::npos);
}

TEST(ShippedBinary, LoginUnderTheTestVariableNeverWritesTheNamedFile) {
  TempDir cert_dir;
  auto certs = TestCertificates::generate(cert_dir.path());
  FakePlatform fake(certs);
  fake.on("GET", "/user", Reply{.body = R"({"id":"u1","username":"alice","nickname":"A","email":"a@example.com"})"});
  std::string domain = "localhost:" + std::to_string(fake.port());
  const std::string token = "pat-0123456789abcdef";

  auto login = [&](const std::string& bin, const TempHome& home) {
    std::map<std::string, std::string> env{
        {"HOME", home.str()},
        {"QUARN_TEST_CREDENTIAL_BACKEND", "fake:" + (home.path() / "store").string()},
        {"SSL_CERT_FILE", certs.ca_cert.string()}};
    return quarn::test::run_program({bin, "--domain", domain, "auth", "login", "--with-token"}, env, token + "\n",
                                    home.str());
  };

  TempHome shipped;
  auto r = login(quarn::test::quarn_bin(), shipped);
  EXPECT_FALSE(r.signaled) << r.err;
  EXPECT_FALSE(std::filesystem::exists(shipped.path() / "store")) << r.err;
  // Wherever the secret went, it did not go to a file the variable named.
  for (const auto& e : std::filesystem::recursive_directory_iterator(shipped.path()))
    if (e.is_regular_file() && e.path().filename() != "config.toml")
      EXPECT_EQ(file_bytes(e.path().string()).find(token), std::string::npos) << e.path();

  // The test build under the same variables does use the fake store.
  TempHome test_build;
  auto t = login(quarn::test::quarn_test_bin(), test_build);
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_NE(file_bytes((test_build.path() / "store").string()).find(token), std::string::npos);
}

}  // namespace
