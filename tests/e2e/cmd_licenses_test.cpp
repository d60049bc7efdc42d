// The licenses command over the dependency list compiled into the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::TempHome;

// Runs the licenses command with a temporary home and no fake platform, as its data is built into
// the program. The table, details and JSON go to standard output, while counts and notices go to
// standard error, so the tests check the two apart. Versions and totals may change with the
// dependencies, so the checks match fixed prefixes and fragments; rfind(text, 0) == 0 means
// "starts with text".
TEST(CmdLicenses, ListsTheLinkedPackagesWithACount) {
  TempHome home;
  auto r = run_cli({"licenses"}, {{"HOME", home.str()}, {"COLUMNS", "120"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("quarnctl 第三方依赖（共 ", 0), 0u) << r.err;
  EXPECT_EQ(r.out.rfind("Name ", 0), 0u) << r.out;
  // The packages the binary really builds on.
  for (const char* name : {"curl", "openssl", "tomlplusplus", "fmt", "utf8proc", "libyaml"})
    EXPECT_NE(r.out.find(std::string("\n") + name + " "), std::string::npos) << name << "\n" << r.out;
}

TEST(CmdLicenses, LicenseFilterIsCaseInsensitiveAndExact) {
  TempHome home;
  // Lower-case "mit" must still find fmt, whose license is recorded as MIT.
  auto mit = run_cli({"licenses", "--license", "mit", "--json"}, home.env());
  EXPECT_EQ(mit.exit_code, 0) << mit.err;
  EXPECT_NE(mit.out.find("\"name\": \"fmt\""), std::string::npos) << mit.out;
  // A compound expression that merely contains the word is not a match.
  EXPECT_EQ(mit.out.find(" AND "), std::string::npos) << mit.out;
  auto none = run_cli({"licenses", "--license", "no-such-license"}, home.env());
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.err, "没有匹配的依赖\n");
  EXPECT_EQ(none.out, "");
  // With --json an empty filter result is still a valid document, an empty array, where the text
  // form leaves standard output empty.
  EXPECT_EQ(run_cli({"licenses", "--license", "no-such-license", "--json"}, home.env()).out, "[]\n");
}

TEST(CmdLicenses, DetailOfOnePackageAndTheCaseSensitiveMiss) {
  TempHome home;
  auto r = run_cli({"licenses", "curl"}, home.env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Name:        curl\nVersion:     ", 0), 0u) << r.out;
  // Matching across the line breaks also pins the order of the fields and the column their values
  // start in.
  EXPECT_NE(r.out.find("\nLicense:     curl\nRepository:  https://curl.se/\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\n"));
  // --summary and --license play no part once a name is given.
  EXPECT_EQ(run_cli({"licenses", "curl", "--summary", "--license", "MIT"}, home.env()).out, r.out);

  auto miss = run_cli({"licenses", "CURL"}, home.env());
  // An unknown name is reported on standard error but is not a failure. Unlike the empty filter
  // result above, a miss by name prints nothing at all with --json, not even [].
  EXPECT_EQ(miss.exit_code, 0);
  EXPECT_EQ(miss.out, "");
  EXPECT_EQ(miss.err, "未找到依赖 CURL（提示：name 区分大小写，运行 `quarnctl licenses` 查看全部）\n");
  EXPECT_EQ(run_cli({"licenses", "CURL", "--json"}, home.env()).out, "");
}

TEST(CmdLicenses, JsonRecordsCarryAllSixKeys) {
  TempHome home;
  auto r = run_cli({"licenses", "curl", "--json"}, home.env());
  EXPECT_EQ(r.exit_code, 0);
  // The prefix fixes the two-space indentation and puts "authors" first; the loop looks for the
  // other five keys anywhere in the record.
  EXPECT_EQ(r.out.rfind("[\n  {\n    \"authors\": ", 0), 0u) << r.out;
  for (const char* key :
       {"\"description\": ", "\"license\": \"curl\"", "\"name\": \"curl\"", "\"repository\": ", "\"version\": "})
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

TEST(CmdLicenses, SummaryCountsPerLicense) {
  TempHome home;
  auto json = run_cli({"licenses", "--summary", "--json"}, home.env());
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_NE(json.out.find("\"MIT\": "), std::string::npos) << json.out;
  // The filter applies before the counting, so the output is a header line and the MIT row: two
  // newlines.
  auto text = run_cli({"licenses", "--summary", "--license", "MIT"}, {{"HOME", home.str()}, {"COLUMNS", "100"}});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.err.rfind("quarnctl 第三方依赖按 license 聚合（共 ", 0), 0u) << text.err;
  EXPECT_EQ(text.out.rfind("License", 0), 0u);
  EXPECT_NE(text.out.find("\nMIT "), std::string::npos) << text.out;
  // Only the matching records are counted: a single row.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2) << text.out;
}

}  // namespace
