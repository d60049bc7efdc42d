// The debug text of a last pusher, as the package table shows it.
#include <gtest/gtest.h>

#include "api/records/registry_packages.h"

namespace quarn::api {
namespace {

TEST(LastPusherDebug, EveryMemberShownWithItsEscapes) {
  EXPECT_EQ(fmt_last_pusher_debug({}),
            "LastPusher { is_frozen: None, is_lock: None, name: None, nickname: None, push_at: None }");
  LastPusher p;
  p.is_frozen = false;
  p.name = "a\"b\\c\td\n\r";
  p.nickname = std::string("x\0y\x1b[2Jz\x7f", 9) + "好";
  EXPECT_EQ(fmt_last_pusher_debug(p),
            "LastPusher { is_frozen: Some(false), is_lock: None, name: Some(\"a\\\"b\\\\c\\td\\n\\r\"), "
            "nickname: Some(\"x\\0y\\u{1b}[2Jz\\u{7f}好\"), push_at: None }");
}

}  // namespace
}  // namespace quarn::api
