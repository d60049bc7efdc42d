// User, follower, e-mail, star and GPG key records: every member read and
// written back, the strict value kinds and the array form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/account.h"
#include "api/records/gpg_keys.h"
#include "api/records/repo_details.h"
#include "api/records/users.h"
#include "json/reader.h"
#include "json/value.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Unlike the other records tested here, User has required members, and its fields are plain values
// that are read without a presence check. Unknown keys such as extra are still skipped.
TEST(UserRecords, CurrentUserNeedsItsFourMembers) {
  User u = decode<User>(R"({"id":"7","username":"u","nickname":"n","email":"e","extra":[1]})");
  EXPECT_EQ(u.id, "7");
  EXPECT_EQ(u.email, "e");
  EXPECT_EQ(decode<User>(R"(["7","u","n","e"])").nickname, "n");
  EXPECT_EQ(error_of<User>("{}"), "missing field `id` at line 1 column 2");
  // A short array is an error for this record because the missing positions are required. The
  // length is judged at the closing bracket, column 9.
  EXPECT_EQ(error_of<User>(R"(["7","u"])"),
            "invalid length 2, expected struct User with 4 elements at line 1 column 9");
  // Null doesn't satisfy a required member.
  EXPECT_NE(error_of<User>(R"({"id":"7","username":"u","nickname":"n","email":null})"), "<no error>");
}

// The body holds the keys in the order they are written, so the same string is input and expected
// output. identity_providers carries an array inside an object and must come back unchanged.
TEST(UserRecords, ProfileHasEveryMemberAndWritesThemBack) {
  const std::string body = R"({"address":"a","appearance":"ap","appreciate_status":1,"avatar":"av","bio":"b",)"
                           R"("company":"c","created_at":"t","email":"e","follow_count":2,"follow_mission_count":3,)"
                           R"("follow_repo_count":4,"follower_count":5,"freeze":false,"gender":1,"group_count":6,)"
                           R"("id":"9","identity_providers":{"x":[1]},"is_following":true,"location":"l",)"
                           R"("locked":false,"mission_count":7,"nickname":"n","public_mission_count":8,)"
                           R"("public_registry_count":9,"public_repo_count":10,"readme_repo_path":"r",)"
                           R"("registry_count":11,"repo_count":12,"reward_amount":13,"reward_count":14,"site":"s",)"
                           R"("social_mp":"mp","social_mp_qrcode":"q","stars_count":15,"type":4,"username":"u",)"
                           R"("verified":1,"verified_expire_in":"v"})";
  EXPECT_EQ(out<UsersResult>(body), body);
  EXPECT_EQ(out<UsersResult>("[]"), "{}");
  // type is limited to 0 through 4, and the column is one past the digit: the 5 is character 9 and
  // the message says 10.
  EXPECT_EQ(error_of<UsersResult>(R"({"type":5})"),
            "invalid value: 5, expected one of: 0, 1, 2, 3, 4 at line 1 column 10");
  // star_count is unknown here and its string is skipped; stars_count is the real member and
  // refuses a string. Column 35 is the end of the second value, which shows that the first one was
  // passed over.
  EXPECT_EQ(error_of<UsersResult>(R"({"star_count":"x","stars_count":"1"})"),
            "invalid type: string \"1\", expected i64 at line 1 column 35");
  EXPECT_EQ(error_of<UsersResult>(R"("u")"),
            "invalid type: string \"u\", expected struct UsersResult at line 1 column 3");
}

// Zero and negative numbers count as present: type 0 and verified -2 are both written back.
TEST(UserRecords, ShortUsersAndUserInfo) {
  const std::string users = R"({"appearance":"a","avatar":"b","created_at":"c","email":"d","freeze":true,"id":"1",)"
                            R"("locked":false,"nickname":"n","type":0,"username":"u","verified":-2,)"
                            R"("verified_expire_in":"x"})";
  EXPECT_EQ(out<Users>(users), users);
  EXPECT_EQ(out<UserInfo>(R"(["av","e",true,false,"n","u"])"),
            R"({"avatar":"av","email":"e","freeze":true,"is_npc":false,"nickname":"n","username":"u"})");
  // The six positions are used up by "u", which ends at column 28. The comma is 29, and the
  // surplus 1 at column 30 is reported.
  EXPECT_EQ(error_of<UserInfo>(R"(["av","e",true,false,"n","u",1])"), "trailing characters at line 1 column 30");
  EXPECT_EQ(error_of<Users>(R"({"id":42})"), "invalid type: integer `42`, expected a string at line 1 column 8");
}

// Covers three families in turn: the follower list, the e-mail settings and the users who starred
// a repository.
TEST(FollowerRecords, FollowersEmailsAndStars) {
  EXPECT_TRUE(decode<std::vector<UserFollowResult>>("[]").empty());
  // avatar isn't a member of this record and is skipped, while freeze is a member but null, so
  // both vanish from the output.
  EXPECT_EQ(out<std::vector<UserFollowResult>>(R"([{"username":"u","avatar":"a","freeze":null}])"),
            R"([{"username":"u"}])");
  // The null fills the second position, which keeps the later values in line with locked, nickname
  // and username, yet nothing is written for it.
  EXPECT_EQ(out<std::vector<UserFollowResult>>(R"([[true,null,false,"n","u"]])"),
            R"([{"freeze":true,"locked":false,"nickname":"n","username":"u"}])");
  // Leaving off the last position is allowed here, and username simply stays absent. One element
  // too many, as in the check below, is an error.
  EXPECT_EQ(out<std::vector<UserFollowResult>>(R"([[true,null,false,"n"]])"),
            R"([{"freeze":true,"locked":false,"nickname":"n"}])");
  EXPECT_NE(error_of<std::vector<UserFollowResult>>(R"([[true,null,false,"n","u",1]])"), "<no error>");
  EXPECT_NE(error_of<std::vector<UserFollowResult>>(R"([{"freeze":"true"}])"), "<no error>");
  EXPECT_NE(error_of<std::vector<UserFollowResult>>(R"({})"), "<no error>");
  // decode requires the whole text to be one value, so a second list after the first is refused.
  EXPECT_NE(error_of<std::vector<UserFollowResult>>(R"([] [])"), "<no error>");

  const std::string emails =
      R"({"contact_email":"c","email":"g","emails":["a","b"],"system_email":"s","system_email_contact":false})";
  EXPECT_EQ(out<UserEmails>(emails), emails);
  EXPECT_EQ(out<UserEmails>(R"({"emails":null})"), "{}");
  // The list as a whole may be null, but its elements may not: the null ends at column 19 and is
  // refused as a string.
  EXPECT_EQ(error_of<UserEmails>(R"({"emails":["a",null]})"),
            "invalid type: null, expected a string at line 1 column 19");

  const std::string star = R"({"appearance":"a","avatar":"b","created_at":"c","email":"d","freeze":true,"id":"1",)"
                           R"("is_follow":true,"locked":false,"nickname":"n","stared_at":"s","type":4,"username":"u",)"
                           R"("verified":1,"verified_expire_in":"x"})";
  EXPECT_EQ(out<StarUser>(star), star);
  EXPECT_EQ(out<RepoStarUsers>(R"({"users":null})"), "{}");
  EXPECT_EQ(out<RepoStarUsers>(R"({"users":[]})"), R"({"users":[]})");
  // type has a fixed range, so 5 and -1 both fail, while verified takes integers but no boolean,
  // fraction or quoted number.
  for (const char* bad :
       {R"({"type":5})", R"({"type":-1})", R"({"verified":true})", R"({"verified":1.5})", R"({"verified":"1"})"}) {
    EXPECT_NE(error_of<StarUser>(bad), "<no error>") << bad;
  }
  // The second key is refused although its value differs from the first; neither the first nor the
  // last is preferred.
  EXPECT_EQ(error_of<StarUser>(R"({"is_follow":true,"is_follow":false})"),
            "duplicate field `is_follow` at line 1 column 29");
}

// Checks a key with its nested e-mails and subkeys in both forms, then the errors of each part.
TEST(GpgKeyRecords, KeysWithEmailsAndSubkeys) {
  const std::string key = R"({"created_at":"c","emails":[{"email":"a@b","verified":true}],"expired_at":"x",)"
                          R"("id":"1","key_id":"K","name":"n","raw_key":"r","subkeys":[{"created_at":"c",)"
                          R"("expired_at":"e","id":"2","key_id":"S","primary_key_id":"K"}]})";
  EXPECT_EQ(out<GPGPublicKey>(key), key);
  // The array form is used at all three levels where records nest, except for the e-mail, which is
  // an object. Both forms mix freely, and the result must equal the object text above.
  EXPECT_EQ(write_compact(serialize_gpg_public_key(decode<GPGPublicKey>(
                R"(["c",[{"email":"a@b","verified":true}],"x","1","K","n","r",[["c","e","2","S","K"]]])"))),
            key);
  EXPECT_EQ(out<GPGPublicKey>(R"({"emails":null})"), "{}");
  EXPECT_EQ(out<GPGPublicKey>(R"({"emails":[]})"), R"({"emails":[]})");
  EXPECT_EQ(out<GPGEmail>(R"({"email":"a"})"), R"({"email":"a"})");
  // An empty or null list is accepted above, but a null inside the list is not an e-mail record.
  EXPECT_NE(error_of<GPGPublicKey>(R"({"emails":[null]})"), "<no error>");
  EXPECT_NE(error_of<GPGEmail>(R"({"verified":1})"), "<no error>");
  // Eight positions exist, ending with subkeys, so the 9 is surplus.
  EXPECT_NE(error_of<GPGPublicKey>(R"(["c",[],"x","1","K","n","r",[],9])"), "<no error>");
  EXPECT_EQ(error_of<GPGSubkey>(R"({"primary_key_id":"a","primary_key_id":"b"})"),
            "duplicate field `primary_key_id` at line 1 column 38");
  // An unknown member may hold nested values; the whole of x is skipped, and reading goes on with
  // id.
  EXPECT_EQ(out<GPGSubkey>(R"({"x":{"y":[1,{}]},"id":"2"})"), R"({"id":"2"})");
}

}  // namespace
}  // namespace quarn::api
