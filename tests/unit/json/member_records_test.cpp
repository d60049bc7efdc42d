// Member roles, access levels and member lists: every member, the role and
// channel texts, the flattened short user and the array forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/members.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Checks how roles, join channels and membership lists are read and written. Full records are
// built as text with their members already in sorted order, so one string serves as both the input
// and the expected output. Tests against `<no error>` ask only that the read be refused, while
// those with a full message also fix the wording and column. The list tests go from the direct
// member to the inherited member and the outside collaborator, which accept different sets of
// members.
TEST(MemberAccessRecords, RolesChannelsAndAccessLevels) {
  EXPECT_TRUE(decode<std::vector<MemberAccessLevel>>("[]").empty());
  // A role may be a plain string or an object with the role as its only key and null as its value.
  // Both are written back as the plain string. Array entries give the role first and the path
  // second, and the path may be missing.
  EXPECT_EQ(out<std::vector<MemberAccessLevel>>(
                R"([{"access_level":"Owner","path":"g/s"},{"access_level":null},["Developer","p"],["Developer"],)"
                R"({"access_level":{"Master":null}}])"),
            R"([{"access_level":"Owner","path":"g/s"},{},{"access_level":"Developer","path":"p"},)"
            R"({"access_level":"Developer"},{"access_level":"Master"}])");
  // Role names are matched by exact case, so `owner` is not `Owner`. The message lists the
  // accepted names, and column 24 is the closing quote.
  EXPECT_EQ(error_of<std::vector<MemberAccessLevel>>(R"([{"access_level":"owner"}])"),
            "unknown variant `owner`, expected one of `Unknown`, `Guest`, `Reporter`, `Developer`, `Master`, `Owner` "
            "at line 1 column 24");
  // A trailing space is part of the string and is not trimmed, so the role is unknown.
  EXPECT_NE(error_of<std::vector<MemberAccessLevel>>(R"([{"access_level":"Owner "}])"), "<no error>");
  EXPECT_NE(error_of<std::vector<MemberAccessLevel>>(R"([{"access_level":3}])"), "<no error>");
  EXPECT_NE(error_of<std::vector<MemberAccessLevel>>(R"([["Developer","p",1]])"), "<no error>");

  const std::string mine = R"({"access_level":"Guest","inherit":true,"read_privilege":true,"write_privilege":false})";
  EXPECT_EQ(out<MemberAccessLevelInSlugUnion>(mine), mine);
  EXPECT_EQ(out<MemberAccessLevelInSlugUnion>(R"(["Reporter",false])"),
            R"({"access_level":"Reporter","inherit":false})");
  EXPECT_NE(error_of<MemberAccessLevelInSlugUnion>(R"({"inherit":"true"})"), "<no error>");
}

TEST(MemberListRecords, MembersInheritedMembersAndCollaborators) {
  // The inviter is kept as its own string because it is nested whole inside the member below.
  const std::string inviter = R"({"appearance":"a","avatar":"b","created_at":"c","email":"d","freeze":false,)"
                              R"("id":"1","locked":false,"nickname":"n","type":1,"username":"i","verified":0,)"
                              R"("verified_expire_in":"x"})";
  const std::string member = R"({"access_level":"Owner","appearance":"a","avatar":"b","created_at":"c","email":"d",)"
                             R"("email_verification":"ev","freeze":true,"id":"2","inviter":)" +
                             inviter +
                             R"(,"join_time":"2024-01-02T03:04:05Z","locked":false,"member_channel":"direct_add",)"
                             R"("nickname":"n","type":4,"username":"u","verified":1,"verified_expire_in":"x"})";
  EXPECT_EQ(out<std::vector<UsersWithAccessLevelInSlug>>("[" + member + "]"), "[" + member + "]");
  // This record does not declare `self_member`, so it is skipped. The null inviter is dropped and
  // the empty array sets nothing, so both entries are written as empty objects.
  EXPECT_EQ(out<std::vector<UsersWithAccessLevelInSlug>>(R"([{"self_member":true,"inviter":null},[]])"), "[{},{}]");
  EXPECT_EQ(error_of<std::vector<UsersWithAccessLevelInSlug>>(R"([{"member_channel":"invited"}])"),
            "unknown variant `invited`, expected one of `invite`, `direct_add`, `transfer`, `admin_add` "
            "at line 1 column 28");
  // Each text breaks one rule: `verified` takes an integer, not a boolean, a string or 1.0; type 5
  // is refused though 1 and 4 are read above; and the last three spoil the list itself.
  for (const char* bad : {R"([{"id":42}])", R"([{"verified":true}])", R"([{"verified":"1"}])", R"([{"verified":1.0}])",
                          R"([{"type":5}])", R"([{"email_verification":true}])", R"([null])", R"({})", "[] x"}) {
    // Streaming the text names the entry that was wrongly accepted when the check fails.
    EXPECT_NE(error_of<std::vector<UsersWithAccessLevelInSlug>>(bad), "<no error>") << bad;
  }
  EXPECT_EQ(error_of<std::vector<UsersWithAccessLevelInSlug>>(R"([{"username":"a","username":"b"}])"),
            "duplicate field `username` at line 1 column 27");
  // Whitespace after the value is allowed, unlike the stray `x` refused in the loop.
  EXPECT_EQ(out<std::vector<UsersWithAccessLevelInSlug>>("[] \n"), "[]");

  // The inherited member has every member of the family, `self_member` too.
  const std::string inherited =
      R"({"inherit_path":"g","total":3,"users":[{"access_level":"Guest","email_verification":)"
      R"("e","self_member":false,"username":"u"}]})";
  EXPECT_EQ(out<std::vector<ListInheritMembers>>("[" + inherited + "]"), "[" + inherited + "]");
  // Null users are dropped but an empty list stays. The array entry sets the path and total and
  // leaves the users absent.
  EXPECT_EQ(out<std::vector<ListInheritMembers>>(R"([{"users":null},{"inherit_path":"p"},{"users":[]},["g",3]])"),
            R"([{},{"inherit_path":"p"},{"users":[]},{"inherit_path":"g","total":3}])");
  EXPECT_NE(error_of<std::vector<ListInheritMembers>>(R"([["g",3,[],4]])"), "<no error>");
  EXPECT_EQ(error_of<std::vector<ListInheritMembers>>(R"([{"users":[null]}])"),
            "invalid type: null, expected struct InheritMembersUser at line 1 column 15");

  // Collaborators skip the three membership members they do not declare.
  EXPECT_EQ(out<std::vector<OutsideCollaboratorInRepo>>(
                R"([{"access_level":"Developer","email_verification":true,"member_channel":5,"self_member":"x",)"
                R"("join_time":"j","username":"c"}])"),
            R"([{"access_level":"Developer","join_time":"j","username":"c"}])");
  // Skipped values are well-formed JSON of any depth the reader allows.
  std::string deep = R"([{"junk":)" + std::string(100, '[') + std::string(100, ']') + "}]";
  // The hundred arrays sit inside the outer list and object. The unknown member must be read to
  // its end before the entry can close.
  EXPECT_EQ(out<std::vector<OutsideCollaboratorInRepo>>(deep), "[{}]");
}

}  // namespace
}  // namespace quarn::api
