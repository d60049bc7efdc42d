// The auth group's successful roads over HTTPS: a fake platform with a
// throwaway certificate authority that the client trusts through
// SSL_CERT_FILE or SSL_CERT_DIR, as a user behind a corporate CA would set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/run_cli.h"

namespace {

using quarn::test::CliResult;
using quarn::test::FakePlatform;
using quarn::test::RecordedRequest;
using quarn::test::Reply;
using quarn::test::run_cli;
using quarn::test::TempDir;
using quarn::test::TempHome;
using quarn::test::TestCertificates;

// The server's answer to the current-user request. Its username becomes the account name under
// which a verified login is stored.
constexpr const char* kUserAlice = R"({"id":"u1","username":"alice","nickname":"Alice","email":"alice@example.com"})";

// The tokens are long enough to be masked and distinct enough that a leak of
// any of them shows up in a search of the output.
constexpr const char* kPat = "pat-7f3c9a1e5b2d4068";
constexpr const char* kDeviceCode = "devcode-93b1f0e4a7c2";
constexpr const char* kAccess = "access-5e8d2b7a9c14f3";
constexpr const char* kRefresh = "refresh-c0ffee1234abcd";
// The renewed pair differs from the pair above, so a search of the store can tell a replaced token
// from one that was kept.
constexpr const char* kNewAccess = "access-new-0a9b8c7d6e5f";
constexpr const char* kNewRefresh = "refresh-new-1234fedcba98";

// Whole seconds since the epoch, the unit of expires_at in a stored login. Fractions are cut off,
// so the range checks on expiry times include both ends.
long long now_secs() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class CmdAuthTls : public ::testing::Test {
 protected:
  CmdAuthTls() : certs(TestCertificates::generate(cert_dir.path())), fake(certs) {}

  // HOME, the file-backed credential store and trust in the throwaway CA.
  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> e{{"HOME", home.str()},
                                         {"QUARN_TEST_CREDENTIAL_BACKEND", "fake:" + store_file().string()},
                                         {"SSL_CERT_FILE", certs.ca_cert.string()}};
    // An empty value removes a variable, so {"SSL_CERT_FILE", ""} leaves the client without the
    // throwaway CA. The price is that no test of this fixture can set a variable to empty text.
    for (auto& [k, v] : extra) {
      if (v.empty()) e.erase(k);  // an empty value here drops the variable
      else e[k] = v;
    }
    return e;
  }
  CliResult cli(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                std::string in = {}) const {
    // The option goes in front of the subcommand, so tests name only the auth command itself. The
    // port is known only once the server runs, hence no fixed domain.
    args.insert(args.begin(), {"--domain", domain()});
    return run_cli(std::move(args), env(std::move(extra)), std::move(in), work.str());
  }

  // OAuth requests go to this host and API requests to "api." plus it. The tests tell the two
  // apart by the Host header, since one server answers both.
  std::string domain() const { return "localhost:" + std::to_string(fake.port()); }
  // The first column of a store line, built from the domain including its port.
  std::string service() const { return "quarnctl:" + domain(); }
  std::filesystem::path store_file() const { return home.path() / "fake-store.txt"; }
  std::string store() const { return home.read("fake-store.txt").value_or(""); }
  std::string config() const { return home.read(".quarn/config.toml").value_or(""); }

  // Returns copies in the order of arrival. A list taken earlier does not grow, so a test has to
  // call this again after each further command.
  std::vector<RecordedRequest> requests_to(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // A PATH whose xdg-open records the link it was given instead of starting a browser.
  std::string path_with_recording_opener() const {
    // The folder goes in front of the existing PATH, so the script is found before a real xdg-open
    // while the shell and other tools stay reachable.
    auto bin = home.path() / "bin";
    std::filesystem::create_directories(bin);
    // The script writes each argument on a line of its own and overwrites the file. The content
    // equals the link plus one line break only if the last call had exactly that one argument.
    home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (home.path() / "opened.txt").string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* outer = std::getenv("PATH");
    return bin.string() + ":" + (outer ? outer : "/usr/bin:/bin");
  }

  static void expect_no_secret(const std::string& text, std::vector<std::string> secrets) {
    // EXPECT does not stop the loop, so one run reports each secret that appears in the text.
    for (auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << "leaked " << s << " in:\n" << text;
  }

  // Members are built in the order declared here, not in the order of the initializer list: the
  // folder, then the certificates written into it, then the server that uses them. Moving one up
  // would hand it something not yet built.
  TempDir cert_dir;
  TestCertificates certs;
  FakePlatform fake;
  TempHome home;
  TempDir work;
};

TEST_F(CmdAuthTls, LoginWithTokenFromStdinIsVerifiedThenStoredAndStatusShowsIt) {
  // Without this check the test could pass over plain HTTP and show nothing about certificates.
  ASSERT_TRUE(fake.is_https());
  fake.on("GET", "/user", Reply{.body = kUserAlice});

  // Trace logging is switched on so that the search for secrets covers log output too. The exact
  // comparison below also means that no log line may reach the error stream.
  auto login = cli({"auth", "login", "--with-token"}, {{"QUARN_LOG", "trace"}}, std::string("  ") + kPat + "\n");
  ASSERT_EQ(login.exit_code, 0) << login.err;
  EXPECT_EQ(login.err, "正在验证 Token...\n✓ 已登录为 alice (" + domain() + ")\n");
  EXPECT_EQ(login.out, "");
  auto users = requests_to("GET", "/user");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].header("Authorization"), std::string("Bearer ") + kPat) << "the token is sent trimmed";
  EXPECT_EQ(users[0].header("Host"), "api." + domain());
  // The line break in the search text marks the end of the secret, so a trailing blank or the
  // newline from standard input would be noticed.
  EXPECT_NE(store().find(service() + "\talice\t" + kPat + "\n"), std::string::npos) << store();
  EXPECT_NE(config().find("storage = \"keyring\""), std::string::npos) << config();
  EXPECT_EQ(config().find(kPat), std::string::npos) << "the secret stays out of the file";

  auto status = cli({"auth", "status"}, {{"QUARN_LOG", "trace"}});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  // The mask leaves four characters at each end, so pat-7f3c9a1e5b2d4068 is shown as pat-, four
  // stars and 4068.
  EXPECT_EQ(status.err, domain() + "\n  ✓ 已登录到 " + domain() + "，账号 alice (keyring)\n" +
                            "  - Active account: true\n  - Token: pat-****4068\n  - 登录方式: PAT\n");
  // One request came from the login and one from status, which asks the server again instead of
  // trusting the stored name.
  EXPECT_EQ(requests_to("GET", "/user").size(), 2u);
  expect_no_secret(login.err + status.err, {kPat});

  auto shown = cli({"auth", "status", "--show-token"});
  EXPECT_NE(shown.err.find(std::string("  - Token: ") + kPat + "\n"), std::string::npos) << shown.err;
}

TEST_F(CmdAuthTls, StatusReportsEveryStoredKindWithMaskedTokens) {
  // The answer depends on the token, and an unknown one gets 401. Both accounts can pass only if
  // status sends each account's own token.
  fake.on("GET", "/user", [](const RecordedRequest& r) {
    auto auth = r.header("Authorization").value_or("");
    if (auth == std::string("Bearer ") + kAccess)
      return Reply{.body = R"({"id":"u2","username":"bob","nickname":"Bob","email":"bob@example.com"})"};
    if (auth == std::string("Bearer ") + kPat) return Reply{.body = kUserAlice};
    return Reply{.status = 401, .body = R"({"errcode":401,"errmsg":"unauthorized"})"};
  });
  // The ten extra minutes absorb the time until the program computes the remainder. With exactly 3
  // days and 2 hours, one second of delay would leave 3d 1h.
  auto expires = now_secs() + 3 * 86400 + 2 * 3600 + 600;
  home.config("[auth.\"" + domain() + "\"]\nuser = \"bob\"\n\n[auth.\"" + domain() +
              "\".users.bob]\nstorage = \"keyring\"\n\n[auth.\"" + domain() +
              "\".users.alice]\nstorage = \"config\"\ntoken = \"" + kPat + "\"\n");
  home.write("fake-store.txt", service() + "\tbob\t{\"access_token\":\"" + kAccess + "\",\"refresh_token\":\"" +
                                   kRefresh + "\",\"expires_at\":" + std::to_string(expires) + "}\n");

  auto r = cli({"auth", "status"}, {{"QUARN_LOG", "trace"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The expected block stops before the expiry time itself, which changes with each run; the part
  // in brackets after it is checked separately.
  std::string bob_block = "  ✓ 已登录到 " + domain() + "，账号 bob (keyring)\n  - Active account: true\n" +
                          "  - Token: acce****14f3\n  - 登录方式: OAuth (可静默刷新)\n  - Token 过期: ";
  EXPECT_EQ(r.err.rfind(domain() + "\n" + bob_block, 0), 0u) << "the active account comes first:\n" << r.err;
  EXPECT_NE(r.err.find(" (3d 2h 后)\n\n  ✓ 已登录到 " + domain() + "，账号 alice (config file)\n" +
                       "  - Active account: false\n  - Token: pat-****4068\n  - 登录方式: PAT\n"),
            std::string::npos)
      << r.err;
  // A plain token has no known expiry, so alice's block, and with it the report, ends at the login
  // kind.
  EXPECT_TRUE(r.err.ends_with("  - 登录方式: PAT\n")) << r.err;
  expect_no_secret(r.err, {kAccess, kRefresh, kPat});
  EXPECT_EQ(requests_to("GET", "/user").size(), 2u);
}

TEST_F(CmdAuthTls, RefreshRenewsAnOAuthLoginWhereItIsStored) {
  home.config("[auth.\"" + domain() + "\"]\nuser = \"bob\"\n\n[auth.\"" + domain() +
              "\".users.bob]\nstorage = \"keyring\"\n\n[auth.\"" + domain() +
              "\".users.carol]\nstorage = \"config\"\ntoken = '{\"access_token\":\"old-carol-access\","
              "\"refresh_token\":\"old-carol-refresh\",\"expires_at\":5}'\n");
  // An expires_at of 5 is long past, so this login is expired when the refresh begins.
  home.write("fake-store.txt", service() + "\tbob\t{\"access_token\":\"" + kAccess + "\",\"refresh_token\":\"" +
                                   kRefresh + "\",\"expires_at\":5}\n");
  // The replies are handed out in order, one for each request: bob's refresh gets the first, with
  // a new refresh token, carol's the second, without one. Swapping the two commands would swap the
  // answers.
  fake.on("POST", "/oauth2/token",
          std::vector<Reply>{Reply{.body = std::string(R"({"access_token":")") + kNewAccess + R"(","refresh_token":")" +
                                           kNewRefresh + R"(","token_type":"bearer","expires_in":3600})"},
                             Reply{.body = R"({"access_token":"new-carol-access","expires_in":7200})"}});

  // Taken before the command starts. The program adds expires_in to its own clock, so the stored
  // expiry must lie between this time and the time after the run, each plus 3600.
  auto before = now_secs();
  auto bob = cli({"auth", "refresh"}, {{"QUARN_LOG", "trace"}});
  ASSERT_EQ(bob.exit_code, 0) << bob.err;
  EXPECT_EQ(bob.err.rfind("正在刷新 bob 的 token...\n✓ ✓ 已刷新 bob 的 token，新过期时间：", 0), 0u) << bob.err;
  EXPECT_EQ(bob.err.find("⚠"), std::string::npos) << bob.err;
  auto posts = requests_to("POST", "/oauth2/token");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, std::string("grant_type=refresh_token&refresh_token=") + kRefresh + "&client_id=aphep_zro");
  EXPECT_EQ(posts[0].header("Host"), domain()) << "the web host, not the api. host";
  EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The refresh token travels in the body, and the old access token must not be sent along.
  EXPECT_FALSE(posts[0].header("Authorization").has_value());
  EXPECT_TRUE(posts[0].header("User-Agent").value_or("").starts_with("quarnctl/"));
  // The search text fixes the order of the JSON fields up to expires_at, so that the number can be
  // read right behind it.
  std::string prefix = service() + "\tbob\t{\"access_token\":\"" + kNewAccess + "\",\"refresh_token\":\"" +
                       kNewRefresh + "\",\"expires_at\":";
  auto at = store().find(prefix);
  ASSERT_NE(at, std::string::npos) << store();
  // stoll stops at the first character that is not a digit, here the closing brace, so the rest of
  // the store does no harm.
  long long expires_at = std::stoll(store().substr(at + prefix.size()));
  EXPECT_GE(expires_at, before + 3600);
  EXPECT_LE(expires_at, now_secs() + 3600);
  expect_no_secret(bob.err, {kAccess, kRefresh, kNewAccess, kNewRefresh});

  // No new refresh token in the answer: the old one is kept, with a warning,
  // and the login stays in the file where it was.
  auto carol = cli({"auth", "refresh", "-u", "carol", "--client-id", "my-client"});
  ASSERT_EQ(carol.exit_code, 0) << carol.err;
  EXPECT_TRUE(carol.err.ends_with("⚠ ⚠ 服务端未返回新 refresh_token，下次再刷新可能失败\n")) << carol.err;
  posts = requests_to("POST", "/oauth2/token");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].body, "grant_type=refresh_token&refresh_token=old-carol-refresh&client_id=my-client");
  // Only the access token is replaced: the new one is there, the old refresh token remains and the
  // old access token is gone.
  EXPECT_NE(config().find("new-carol-access"), std::string::npos) << config();
  EXPECT_NE(config().find("old-carol-refresh"), std::string::npos) << config();
  EXPECT_EQ(config().find("old-carol-access"), std::string::npos) << config();
  // A refresh must not move a login, so nothing about carol may turn up in the credential store.
  EXPECT_EQ(store().find("carol"), std::string::npos) << store();
}

TEST_F(CmdAuthTls, DeviceFlowLoginPollsPastPendingThenStoresTheOAuthLogin) {
  std::string link = "https://" + domain() + "/oauth2/device?user_code=WDJB-MJHT";
  // The server asks for no wait at all; the client still waits a second
  // before each poll rather than polling in a tight loop. This is the one
  // test of that wait in real time.
  std::mutex times_mu;
  std::vector<std::chrono::steady_clock::time_point> times;  // device code, then each poll
  // Both handlers record their time here. The lock is needed because they run inside the server,
  // not in the body of the test.
  auto stamp = [&] {
    std::lock_guard lk(times_mu);
    times.push_back(std::chrono::steady_clock::now());
  };
  fake.on("POST", "/oauth2/device/auth", [&, link](const RecordedRequest&) {
    stamp();
    return Reply{.body = std::string(R"({"device_code":")") + kDeviceCode +
                         R"(","user_code":"WDJB-MJHT","verification_uri":"https://)" + domain() +
                         R"(/oauth2/device","verification_uri_complete":")" + link +
                         R"(","expires_in":120,"interval":0})"};
  });
  fake.on("POST", "/oauth2/token", [&](const RecordedRequest&) {
    // stamp() has to come before the lock below, because it takes the same mutex and std::mutex
    // cannot be locked twice by one thread.
    stamp();
    std::lock_guard lk(times_mu);
    // The device code request left one entry and the first poll makes it two, so that poll is told
    // to wait. The second poll makes three and receives the token.
    if (times.size() == 2)
      return Reply{.status = 400, .body = R"({"error":"authorization_pending","error_description":"waiting"})"};
    return Reply{.body = std::string(R"({"access_token":")") + kAccess + R"(","refresh_token":")" + kRefresh +
                         R"(","token_type":"bearer","expires_in":7200,"scope":"all"})"};
  });
  fake.on("GET", "/user", Reply{.body = kUserAlice});

  auto before = now_secs();
  auto r = cli({"auth", "login"}, {{"PATH", path_with_recording_opener()}, {"QUARN_LOG", "trace"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "正在请求设备码...\n请在浏览器中打开以下链接完成授权：\n  " + link +
                       "\n用户码: WDJB-MJHT\n(已尝试自动打开浏览器，若未打开请手动复制上方链接)\n✓ 已登录为 alice (" +
                       domain() + ")\n");
  // The opener received the complete link, with the user code in it, as its only argument.
  EXPECT_EQ(home.read("opened.txt"), link + "\n");

  auto device = requests_to("POST", "/oauth2/device/auth");
  ASSERT_EQ(device.size(), 1u);
  EXPECT_EQ(device[0].body, "client_id=aphep_zro");
  EXPECT_EQ(device[0].header("Host"), domain());
  auto polls = requests_to("POST", "/oauth2/token");
  ASSERT_EQ(polls.size(), 2u) << "one pending answer, then the token";
  ASSERT_EQ(times.size(), 3u);
  // Three times give two gaps: from the device code to the first poll, and from the first poll to
  // the second. Each must last at least a second although the server's interval is 0.
  for (std::size_t i = 1; i < times.size(); ++i)
    EXPECT_GE(times[i] - times[i - 1], std::chrono::seconds(1)) << "poll " << i << " came too soon";
  // The pending poll and the successful one send the same body. The colons of the grant type
  // appear as %3A because the body is form-encoded.
  for (auto& p : polls)
    EXPECT_EQ(p.body, std::string("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=") +
                          kDeviceCode + "&client_id=aphep_zro");
  auto users = requests_to("GET", "/user");
  ASSERT_EQ(users.size(), 1u);
  // The new access token is tried on the API before it is stored, and that answer supplies the
  // account name alice.
  EXPECT_EQ(users[0].header("Authorization"), std::string("Bearer ") + kAccess);

  std::string prefix = service() + "\talice\t{\"access_token\":\"" + kAccess + "\",\"refresh_token\":\"" + kRefresh +
                       "\",\"expires_at\":";
  auto at = store().find(prefix);
  ASSERT_NE(at, std::string::npos) << store();
  long long expires_at = std::stoll(store().substr(at + prefix.size()));
  // expires_in is 7200 here, counted from a moment during the run, so the two clock readings bound
  // the result.
  EXPECT_GE(expires_at, before + 7200);
  EXPECT_LE(expires_at, now_secs() + 7200);
  EXPECT_EQ(config().find(kAccess), std::string::npos) << config();
  expect_no_secret(r.err, {kAccess, kRefresh, kDeviceCode});

  auto status = cli({"auth", "status"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_NE(status.err.find("  - 登录方式: OAuth (可静默刷新)\n  - Token 过期: "), std::string::npos) << status.err;
}

// Trust comes only from the system store or the variables; a server signed by
// any other authority is refused before a single request reaches it.
TEST_F(CmdAuthTls, TrustComesFromTheCaVariablesAndAnythingElseIsRefused) {
  fake.on("GET", "/user", Reply{.body = kUserAlice});
  TempDir other_dir;
  // A second authority made the same way, which did not sign the server's certificate. A refusal
  // can then only come from who signed it, not from how the files look.
  auto other = TestCertificates::generate(other_dir.path());
  struct Case {
    std::string name;
    std::map<std::string, std::string> vars;  // an empty value removes the variable
    bool trusted;
  };
  // env() trusts the right CA by default, so a case about anything else has to replace or remove
  // SSL_CERT_FILE. The missing bundle must count as no trust, not be ignored.
  std::vector<Case> cases{
      {"bundle file", {{"SSL_CERT_FILE", certs.ca_cert.string()}}, true},
      {"hashed folder", {{"SSL_CERT_FILE", ""}, {"SSL_CERT_DIR", certs.ca_dir.string()}}, true},
      {"system store only", {{"SSL_CERT_FILE", ""}}, false},
      {"another authority", {{"SSL_CERT_FILE", other.ca_cert.string()}}, false},
      {"another authority's folder", {{"SSL_CERT_FILE", ""}, {"SSL_CERT_DIR", other.ca_dir.string()}}, false},
      {"a missing bundle", {{"SSL_CERT_FILE", (other_dir.path() / "absent.pem").string()}}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trusted cases leave a login behind, and the refused ones expect empty files, so each
    // round starts afresh. Removing a file that does not exist is no error, which covers the first
    // round.
    std::filesystem::remove(store_file());
    std::filesystem::remove(home.path() / ".quarn/config.toml");
    // The server lives through all the rounds, so its counter is compared with this starting value
    // and not with zero.
    auto served = fake.request_count();
    c.vars["QUARN_LOG"] = "error";  // not the retry warnings
    auto r = cli({"auth", "login", "--with-token"}, c.vars, kPat);
    if (c.trusted) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      // Exactly one request, the check of the token, follows an accepted handshake.
      EXPECT_EQ(fake.request_count(), served + 1);
      EXPECT_NE(store().find(kPat), std::string::npos);
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    // Only the start and the end of the message are fixed, because the reason in between can
    // differ from case to case.
    EXPECT_EQ(
        r.err.rfind("正在验证 Token...\n错误: Token 验证失败：网络错误：error sending request for url (https://api." +
                        domain() + "/user)",
                    0),
        0u)
        << r.err;
    EXPECT_TRUE(r.err.ends_with("\n\n")) << r.err;
    EXPECT_EQ(fake.request_count(), served) << "no request passes an unverified handshake";
    EXPECT_EQ(store(), "");
    EXPECT_EQ(config(), "");
    expect_no_secret(r.err, {kPat});
  }
}

// The device flow's own client checks the web host just the same.
TEST_F(CmdAuthTls, DeviceFlowRefusesAnUntrustedWebHost) {
  auto r = cli({"auth", "login"}, {{"SSL_CERT_FILE", ""}, {"PATH", path_with_recording_opener()}});
  EXPECT_EQ(r.exit_code, 1);
  // Removing the CA variable leaves only the system store, which does not know the throwaway
  // authority. The exact text shows that the certificate caused the failure and that nothing is
  // printed after it.
  EXPECT_EQ(r.err,
            "正在请求设备码...\n错误: 请求设备码失败：OAuth HTTP 请求失败：error sending request for url (https://" +
                domain() + "/oauth2/device/auth): SSL certificate problem: unable to get local issuer certificate\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // The link arrives with the device code answer. Without that answer there is nothing to open, so
  // the script never ran and its file does not exist.
  EXPECT_FALSE(home.read("opened.txt").has_value());
  EXPECT_EQ(store(), "");
}

}  // namespace
