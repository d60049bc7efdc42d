/*
 * Parses one nested object, then checks the pretty output for sorted keys, kept array order and
 * empty braces.
 */
#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"

namespace quarn::json {
namespace {

TEST(JsonValue, ParsesAndWritesSortedPretty) {
  Value v = parse(R"({"b":1,"a":[true,null,2.0,"x"],"c":{}})");
  EXPECT_EQ(write_pretty(v), "{\n  \"a\": [\n    true,\n    null,\n    2.0,\n    \"x\"\n  ],\n  \"b\": 1,\n  \"c\": {}\n}\n");
}

}  // namespace
}  // namespace quarn::json
