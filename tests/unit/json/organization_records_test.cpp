// Group records: the group, the group with the caller's role, the settings
// with the root group's values, and the logo-upload target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/organizations.h"
#include "api/records/users.h"
#include "json/reader.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Checks group records, group settings and the target for a logo upload. The shared text holds
// every member of a group in sorted order but has no braces, so a test can wrap it as it is or put
// the caller's role in front. It is then used as both input and expected output, which means a new
// member must be added at its sorted place. Settings follow the same pattern with a text of their
// own, while the upload target is decoded and its members are inspected one by one.
const std::string kGroup =
    R"("all_member_count":1,"all_sub_group_count":2,"all_sub_mission_count":3,"all_sub_registry_count":4,)"
    R"("all_sub_repo_count":5,"created_at":"c","description":"d","domain":"dm","email":"e","follow_count":-1,)"
    R"("freeze":false,"has_sub_group":true,"id":"42","member_count":6,"name":"n","path":"g","pinned":true,)"
    R"("pinned_time":"pt","readme_repo_path":"r","remark":"rm","site":"s","social_mp":"mp","sub_group_count":7,)"
    R"("sub_mission_count":8,"sub_registry_count":9,"sub_repo_count":10,"updated_at":"u")";

TEST(OrganizationRecords, GroupAndGroupWithRole) {
  EXPECT_EQ(out<std::vector<OrganizationUnion>>("[{" + kGroup + "}]"), "[{" + kGroup + "}]");
  // `access_role` sorts before `all_member_count`, so putting it first keeps the text in output
  // order.
  EXPECT_EQ(out<OrganizationAccess>(R"({"access_role":"Master",)" + kGroup + "}"),
            R"({"access_role":"Master",)" + kGroup + "}");
  EXPECT_TRUE(decode<std::vector<OrganizationUnion>>("[]").empty());
  EXPECT_NE(error_of<std::vector<OrganizationUnion>>(R"([{"id":42}])"), "<no error>");
  EXPECT_EQ(out<OrganizationUnion>(R"({"has_sub_group":false})"), R"({"has_sub_group":false})");
  // Counts refuse 3.0, a quoted 3 and a number one past the signed 64-bit maximum. A flag refuses
  // 0, since numbers do not stand for booleans.
  for (const char* bad : {R"({"member_count":3.0})", R"({"member_count":"3"})",
                          R"({"member_count":9223372036854775808})", R"({"freeze":0})"}) {
    EXPECT_NE(error_of<OrganizationUnion>(bad), "<no error>") << bad;
  }
  EXPECT_EQ(out<OrganizationAccess>(R"({"access_role":null})"), "{}");
  // The role takes the first place in the array form, ahead of the group's own members.
  EXPECT_EQ(out<OrganizationAccess>(R"(["Owner"])"), R"({"access_role":"Owner"})");
  std::string twenty_eight = "[";
  // The first pass adds no comma, so the text is a valid array of 28 nulls.
  for (int i = 0; i < 28; ++i) twenty_eight += i ? ",null" : "null";
  twenty_eight += "]";
  // The group has 27 members, so the 28th null is surplus. With the role added there are 28, and
  // the same text is read as an empty record.
  EXPECT_NE(error_of<OrganizationUnion>(twenty_eight), "<no error>");
  EXPECT_EQ(out<OrganizationAccess>(twenty_eight), "{}");
  EXPECT_EQ(out<OrganizationAccess>("{}"), "{}");
  // Names must match exactly: `Path` differs from `path` in case and `created` is not
  // `created_at`, so both are skipped.
  EXPECT_EQ(out<OrganizationUnion>(R"({"Path":"x","created":"y"})"), "{}");
}

TEST(OrganizationRecords, SettingsWithRootValues) {
  // The values include false, zero and an empty list, which must all survive the round trip.
  const std::string all = R"({"can_show_members":true,"can_show_sub_groups":false,"can_show_watermark":true,)"
                          R"("email_verification":["a.com","b.com"],"group_protection":1,"hide_members":2,)"
                          R"("hide_sub_groups":0,"npc_price_limit":1500,"root_email_verification":[],)"
                          R"("root_group_protection":true,"root_npc_price_limit":0,"root_values":"x,y",)"
                          R"("show_private_repo_watermark":1,"values":"a,b"})";
  EXPECT_EQ(out<OrganizationSettingWithParent>(all), all);
  EXPECT_EQ(out<OrganizationSettingWithParent>(R"({"email_verification":null})"), "{}");
  EXPECT_EQ(out<OrganizationSettingWithParent>("[true,false,true]"),
            R"({"can_show_members":true,"can_show_sub_groups":false,"can_show_watermark":true})");
  // The group's own protection is a number and the root group's is a boolean, so each refuses the
  // other's form.
  EXPECT_NE(error_of<OrganizationSettingWithParent>(R"({"group_protection":true})"), "<no error>");
  EXPECT_NE(error_of<OrganizationSettingWithParent>(R"({"root_group_protection":1})"), "<no error>");
  EXPECT_NE(error_of<OrganizationSettingWithParent>(R"({"email_verification":[1]})"), "<no error>");
}

TEST(OrganizationRecords, LogoUploadTarget) {
  auto t = decode<UploadAssetsResponse>(
      R"({"assets":{"content_type":"image/png","ext":{"k":"v"},"name":"l.png","path":"/p","size":12},)"
      R"("form":{"a":"1","a":"2"},"token":"t","upload_url":"https://up/x?sig=s"})");
  // The assertion ends the test if a member is missing, so the dereferences below are not reached
  // on an empty optional.
  ASSERT_TRUE(t.assets && t.form && t.upload_url);
  // The form is a map, so its repeated key is accepted and the later value is kept.
  EXPECT_EQ(t.form->at("a"), "2");
  EXPECT_EQ(*t.assets->size, 12);
  EXPECT_EQ(t.assets->ext->at("k"), "v");
  EXPECT_EQ(*t.upload_url, "https://up/x?sig=s");
  // The decoded temporary lives until the end of the full expression, so reading through its
  // member here is valid.
  EXPECT_TRUE(decode<UploadAssetsResponse>(R"({"form":{}})").form->empty());
  EXPECT_FALSE(decode<UploadAssetsResponse>(R"({"assets":null})").assets);
  // An empty object gives assets that are present but have no name, while the null just above
  // gives no assets at all.
  EXPECT_FALSE(decode<UploadAssetsResponse>(R"({"assets":{}})").assets->name);
  EXPECT_TRUE(decode<UploadAssetsResponse>(R"({"upload_url":"u"})").upload_url);
  // These fail on a form value that is not text, an extension list in place of a map, a quoted
  // size, assets given as a string, and one element more than the four members.
  for (const char* bad : {R"({"form":{"a":1}})", R"({"assets":{"ext":[]}})", R"({"assets":{"size":"1"}})",
                          R"({"assets":"x"})", R"([null,null,null,null,null])"}) {
    EXPECT_NE(error_of<UploadAssetsResponse>(bad), "<no error>") << bad;
  }
  EXPECT_EQ(error_of<UploadAssetsResponse>(R"({"assets":1})"),
            "invalid type: integer `1`, expected struct Assets at line 1 column 11");
}

}  // namespace
}  // namespace quarn::api
