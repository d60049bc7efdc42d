// Which OAuth client id a refresh sends: --client-id, else OAUTH2_CLIENT_ID
// when it holds a value, else the built-in one. A variable that is set but
// empty counts as unset.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/run_cli.h"

namespace {

using quarn::test::FakePlatform;
using quarn::test::Reply;
using quarn::test::TempDir;
using quarn::test::TempHome;
using quarn::test::TestCertificates;

class CmdAuthClientId : public ::testing::Test {
 protected:
  CmdAuthClientId() : certs(TestCertificates::generate(cert_dir.path())), fake(certs) {}

  std::string domain() const { return "localhost:" + std::to_string(fake.port()); }

  TempDir cert_dir;
  TestCertificates certs;
  FakePlatform fake;
  TempHome home;
  TempDir work;
};

TEST_F(CmdAuthClientId, RefreshSendsTheOptionThenTheVariableThenTheDefault) {
  // An OAuth login kept in the file; the server renews the access token only,
  // so the same refresh token goes out every time.
  home.config("[auth.\"" + domain() + "\"]\nuser = \"carol\"\n\n[auth.\"" + domain() +
              "\".users.carol]\nstorage = \"config\"\ntoken = '{\"access_token\":\"old-access\","
              "\"refresh_token\":\"the-refresh\",\"expires_at\":5}'\n");
  fake.on("POST", "/oauth2/token", Reply{.body = R"({"access_token":"new-access","expires_in":7200})"});
  struct Case {
    std::optional<std::string> variable;  // OAUTH2_CLIENT_ID; none: unset
    std::vector<std::string> option;
    std::string sent;
  } cases[] = {
      {std::nullopt, {}, "aphep_zro"},
      {"", {}, "aphep_zro"},
      {"env-client", {}, "env-client"},
      {"env-client", {"--client-id", "cli-client"}, "cli-client"},
      {"", {"--client-id", "cli-client"}, "cli-client"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable ? "OAUTH2_CLIENT_ID='" + *c.variable + "'" : std::string("OAUTH2_CLIENT_ID unset"));
    std::map<std::string, std::string> env{
        {"HOME", home.str()},
        {"QUARN_TEST_CREDENTIAL_BACKEND", "fake:" + (home.path() / "store").string()},
        {"SSL_CERT_FILE", certs.ca_cert.string()}};
    if (c.variable) env["OAUTH2_CLIENT_ID"] = *c.variable;
    std::vector<std::string> args{"--domain", domain(), "auth", "refresh"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    auto before = fake.request_count();
    auto r = quarn::test::run_cli(args, env, {}, work.str());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), before + 1);
    EXPECT_EQ(reqs.back().body, "grant_type=refresh_token&refresh_token=the-refresh&client_id=" + c.sent);
  }
}

}  // namespace
