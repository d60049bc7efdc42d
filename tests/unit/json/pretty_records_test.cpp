// Records printed pretty, straight from the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/records/builds.h"
#include "api/records/git.h"
#include "api/records/issues.h"
#include "api/records/repos.h"
#include "json/record.h"
#include "json/writer.h"

namespace quarn::api {
namespace {

using json::decode;
using json::to_value;

// The direct pretty writer must print exactly what the Value path prints.
TEST(PrettyRecords, DirectPrettyTextEqualsThePrettyValue) {
  // The inputs mix nulls, empty arrays and empty objects with nested values whose keys arrive
  // unsorted, such as "z" before "a", so both paths must agree on key order as well as on
  // indentation and escapes.
  const char* repos = R"([{"access":"Owner","tags":[1,[],{},{"b":[2,{"z":null,"a":1}]}],"id":"1",
    "last_updated_at":"0001-01-01T00:00:00Z","languages":{"language":"C","color":"c"},"forked_from_repo":{}},{},
    {"last_updated_at":{"time":"t","valid":true},"status":2,"visibility_level":"Secret","description":"\u0001\"é"}])";
  auto r = json::decode<std::vector<Repos4User>>(repos);
  EXPECT_EQ(json::encode_pretty(r), json::write_pretty(to_value(r)));
  // The keys under pipelinesStatus come as "b" then "a", and one label value is an empty list
  // beside a filled one.
  auto b = json::decode<BuildStatusResult>(
      R"({"pipelinesStatus":{"b":{"labels":[{"value":[]},{"value":[1,"x"]}],"metricCoreHours":0.5},"a":{}},"status":"ok"})");
  EXPECT_EQ(json::encode_pretty(b), json::write_pretty(to_value(b)));
  auto a = json::decode<std::vector<CommitAnnotation>>(R"([{"meta":{"y":{"q":[1,2]},"x":null}},{"meta":{}}])");
  EXPECT_EQ(json::encode_pretty(a), json::write_pretty(to_value(a)));
  // An empty list or record closes on the same line, yet still gets the final newline.
  EXPECT_EQ(json::encode_pretty(std::vector<Label>{}), "[]\n");
  EXPECT_EQ(json::encode_pretty(Label{}), "{}\n");
  // The name goes in first, but the output is in key order, two spaces deep.
  EXPECT_EQ(json::encode_pretty(decode<Label>(R"({"name":"n","color":"c"})")),
            "{\n  \"color\": \"c\",\n  \"name\": \"n\"\n}\n");
}

}  // namespace
}  // namespace quarn::api
