// Code-scan findings: the list page and the full finding.
#include <gtest/gtest.h>

#include <string>

#include "api/records/code_scan.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

TEST(CodeScanRecords, ListAndDetail) {
  // All twenty members in output order, so the full finding must come back unchanged.
  const std::string detail =
      R"({"author_email":"a@b","author_name":"a","created_at":"c","description":"d","display_name":"dn",)"
      R"("extra_msg":"x","file_path":"f.c","id":"9","ignored_at":"i","introduce":"in","line_no":0,)"
      R"("occur_version":"v","reopen_at":"r","repo_id":"1","revision":"rev","risk_level":"error",)"
      R"("rule":"critical-risk","rule_title":"t","state":"open","tool":"tl"})";
  EXPECT_EQ(out<CodeIssueDetail>(detail), detail);
  // The list form drops the six members only the full finding has.
  EXPECT_EQ(out<CodeIssueListData>(R"({"list":[)" + detail + "]}"),
            R"({"list":[{"author_email":"a@b","author_name":"a","created_at":"c","display_name":"dn",)"
            R"("file_path":"f.c","id":"9","line_no":0,"occur_version":"v","repo_id":"1","revision":"rev",)"
            R"("risk_level":"error","rule":"critical-risk","rule_title":"t","tool":"tl"}]})");
  EXPECT_EQ(out<CodeIssueListData>("{}"), "{}");
  // A null list counts as absent, while an empty one is kept.
  EXPECT_EQ(out<CodeIssueListData>(R"({"list":null})"), "{}");
  EXPECT_EQ(out<CodeIssueListData>(R"({"list":[]})"), R"({"list":[]})");
  EXPECT_EQ(out<CodeIssueDetail>("[]"), "{}");
  // Fourteen values fill the fourteen members by position, so the order in which the record
  // declares them is part of what it accepts.
  EXPECT_EQ(out<CodeIssueListData>(R"({"list":[["e","n","c","d","f","1",7,"v","r","rev","warning","R","T","t"]]})"),
            R"({"list":[{"author_email":"e","author_name":"n","created_at":"c","display_name":"d","file_path":"f",)"
            R"("id":"1","line_no":7,"occur_version":"v","repo_id":"r","revision":"rev","risk_level":"warning",)"
            R"("rule":"R","rule_title":"T","tool":"t"}]})");
  // A shorter array is fine: the members after created_at stay unset.
  EXPECT_EQ(out<CodeIssueListData>(R"({"list":[["e","n","c"]]})"),
            R"({"list":[{"author_email":"e","author_name":"n","created_at":"c"}]})");
  EXPECT_NE(error_of<CodeIssueListData>(R"({"list":[[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]]})"), "<no error>");
  EXPECT_NE(error_of<CodeIssueListData>(R"({"list":[null]})"), "<no error>");
  EXPECT_NE(error_of<CodeIssueListData>(R"({"list":{}})"), "<no error>");
  // Line numbers must be integers within int64, and ids must be text. Each value is tried in both
  // forms, since the full finding and the list item are separate types.
  for (const char* bad :
       {R"({"line_no":"7"})", R"({"line_no":7.0})", R"({"line_no":9223372036854775808})", R"({"id":9})"}) {
    EXPECT_NE(error_of<CodeIssueDetail>(bad), "<no error>") << bad;
    EXPECT_NE(error_of<CodeIssueListData>(std::string(R"({"list":[)") + bad + "]}"), "<no error>") << bad;
  }
  // The largest int64 still passes; one more is in the refused list above.
  EXPECT_EQ(*decode<CodeIssueDetail>(R"({"line_no":9223372036854775807})").line_no, INT64_MAX);
  // Member names are case-sensitive, so "Rule" is an unknown member and does not count as a
  // duplicate of "rule".
  EXPECT_EQ(out<CodeIssueDetail>(R"({"Rule":"x","rule":"y"})"), R"({"rule":"y"})");
  EXPECT_EQ(error_of<CodeIssueDetail>(R"({"rule":null,"rule":"y"})"), "duplicate field `rule` at line 1 column 19");
}

}  // namespace
}  // namespace quarn::api
