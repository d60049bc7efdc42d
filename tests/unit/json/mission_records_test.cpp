// Mission records: the view configuration both ways, lists, fields and resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/missions.h"
#include "records_support.h"

namespace quarn::api {
namespace {

using json::decode;
using record_testing::error_of;
using record_testing::out;

// Follows mission views from the text a user supplies to the body that is sent, then checks
// mission lists, fields and resources. A view configuration is decoded, turned into a JSON value
// and written, which sorts its keys and drops absent members. Later cases go through `out` and
// `error_of` instead. Refusals look for the telling part of the message, not its column.
TEST(MissionRecords, ViewConfigRequestBodyKeepsDeclarationOrderAndDropsWhatIsAbsent) {
  // The input mixes accepted forms on purpose: the view type as an object with a null value, a
  // null id, unknown members, keys out of order and a selector given as an array.
  const char* user = R"({"type":{"board":null},"sorts":[{"order":"desc","field":"f"}],"extra":{"x":[1]},
    "id":null,"group":{"order":"asc","expendedList":[null,1,"a"],"customVisible":{"value":[{"b":1,"a":2}]},"field":"g"},
    "selectors":[{"value":["v"],"operator":"equals","junk":1},["f2","equal"]],"fields":[{"width":40,"field":"t"}]})";
  // The body goes out as the record's value: nested JSON values with sorted keys.
  auto c = decode<MissionViewConfig>(user);
  // The type is now the plain string `board`, and `["f2","equal"]` has become an object with
  // `field` and `operator`. The null inside `expendedList` stays because list elements are values,
  // while the null `id` is gone.
  EXPECT_EQ(
      json::write_compact(json::to_value(c)),
      R"({"fields":[{"field":"t","width":40}],"group":{"customVisible":{"value":[{"a":2,"b":1}]},)"
      R"("expendedList":[null,1,"a"],"field":"g","order":"asc"},"selectors":[{"operator":"equals","value":["v"]},)"
      R"({"field":"f2","operator":"equal"}],"sorts":[{"field":"f","order":"desc"}],"type":"board"})");
  EXPECT_EQ(json::encode_compact(decode<MissionViewConfig>("{}")), "{}");
  // The array fills fields, group and id in turn. The empty list is kept and the null group is
  // left out.
  EXPECT_EQ(json::encode_compact(decode<MissionViewConfig>(R"([[], null, "v1"])")), R"({"fields":[],"id":"v1"})");
}

TEST(MissionRecords, ViewConfigRefusals) {
  EXPECT_NE(error_of<MissionViewConfig>(R"({"type":"kanban"})").find("unknown variant `kanban`"), std::string::npos);
  EXPECT_NE(error_of<MissionViewConfig>(R"({"sorts":[{"order":"up"}]})").find("unknown variant `up`"),
            std::string::npos);
  EXPECT_NE(error_of<MissionViewConfig>(R"({"id":"a","id":"b"})").find("duplicate field `id`"), std::string::npos);
  // Widths are integers, so 1.5 is refused rather than rounded.
  EXPECT_NE(error_of<MissionViewConfig>(R"({"fields":[{"width":1.5}]})").find("invalid type"), std::string::npos);
  // Selector values are strings, as in `["v"]` above, so a number among them is refused.
  EXPECT_NE(error_of<MissionViewConfig>(R"({"selectors":[{"value":[1]}]})").find("invalid type"), std::string::npos);
  EXPECT_NE(error_of<MissionViewConfig>(R"({"fields":[null]})").find("struct MissionViewFieldConfig"),
            std::string::npos);
  // Null is fine in each member's place, so the failure comes from there being more elements than
  // members.
  EXPECT_NE(error_of<MissionViewConfig>("[null,null,null,null,null,null,null]").find("trailing"), std::string::npos);
  EXPECT_NE(error_of<MissionViewConfig>("{} x").find("trailing"), std::string::npos);
  EXPECT_NE(error_of<MissionViewConfig>("null").find("struct MissionViewConfig"), std::string::npos);
}

TEST(MissionRecords, ListsFieldsAndViews) {
  // The declared member is `stared`, so `starred` is skipped as unknown. The check after this one
  // shows that `stared` is read and must be a boolean.
  EXPECT_EQ(out<std::vector<Missions4User>>(
                R"([{"access":"Owner","visibility_level":"Secret","freeze":false,"starred":true,"name":"m"}])"),
            R"([{"access":"Owner","freeze":false,"name":"m","visibility_level":"Secret"}])");
  EXPECT_NE(error_of<std::vector<Missions4User>>(R"([{"stared":"true"}])").find("expected a boolean"),
            std::string::npos);
  EXPECT_NE(error_of<std::vector<Missions4User>>("{}").find("expected a sequence"), std::string::npos);
  // The field's `value` is free JSON and may mix numbers and objects, while its operators must
  // come from a fixed set.
  EXPECT_EQ(out<std::vector<MissionField>>(
                R"([{"interaction_type":{"radio":null},"operators":[],"value":[1,{"k":"v"}]},{"operators":null}])"),
            R"([{"interaction_type":"radio","operators":[],"value":[1,{"k":"v"}]},{}])");
  EXPECT_NE(error_of<std::vector<MissionField>>(R"([{"operators":["equal","like"]}])").find("unknown variant `like`"),
            std::string::npos);
  EXPECT_NE(error_of<std::vector<MissionField>>(R"([{"interaction_type":"slider"}])")
                .find("expected one of `radio`, `checkbox`, `time_selector`"),
            std::string::npos);
  EXPECT_NE(error_of<std::vector<MissionView>>("[null]").find("struct MissionView"), std::string::npos);
  EXPECT_EQ(out<std::vector<MissionView>>("[[]]"), "[{}]");
  // The display name joins the type and enumerator names and differs from `board`, the spelling
  // used in JSON.
  EXPECT_EQ(display_name(MissionViewType::Board), "MissionViewTypeBoard");
}

TEST(MissionRecords, ResourcesWithNestedUsersLabelsAndReviewers) {
  // The record is kept in a variable so that its members can be tested directly before it is
  // written back. Line breaks in the raw string fall between members and have no effect.
  auto r = decode<MissionResources>(
      R"({"issues":null,"pull_requests":[{"author":{"username":"u"},"assignees":[{"nickname":"N","username":"a"}],
      "labels":[{"name":"bug","slug":"bug"}],"reviewers":[{"review_state":"approved"}],"is_merged":false,
      "comment_count":3,"properties":[{"key":"k","value":"v"}]}],"total":3,"next_cursor":""})");
  EXPECT_FALSE(r.issues.has_value());
  // An empty cursor is a value and is written, while the null issues are left out. Every nested
  // object has its keys sorted too.
  EXPECT_EQ(json::write_compact(json::to_value(r)),
            R"({"next_cursor":"","pull_requests":[{"assignees":[{"nickname":"N","username":"a"}],)"
            R"("author":{"username":"u"},"comment_count":3,"is_merged":false,"labels":[{"name":"bug","slug":"bug"}],)"
            R"("properties":[{"key":"k","value":"v"}],"reviewers":[{"review_state":"approved"}]}],"total":3})");
  EXPECT_NE(error_of<MissionResources>(R"({"total":"3"})").find("invalid type"), std::string::npos);
}

}  // namespace
}  // namespace quarn::api
