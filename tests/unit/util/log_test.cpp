// Which events the QUARN_LOG filter lets through: a directive names a module
// path, and of those that match a target the most specific decides.
#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"
#include "util/log.h"

namespace quarn::log {
namespace {

class LogFilter : public testing::Test {
 protected:
  // The filter is the process's; the next test starts from the default.
  void TearDown() override { set_filter("warn"); }
};

TEST_F(LogFilter, TheMostSpecificMatchingModulePathDecides) {
  struct Case {
    const char* filter;
    const char* target;
    Level level;
    bool shown;
  };
  const Case cases[] = {
      {"quarn_api=error,quarn_api::client=debug", "quarn_api::client", Level::Debug, true},
      {"quarn_api::client=debug,quarn_api=error", "quarn_api::client", Level::Debug, true},
      {"quarn_api::client=debug,quarn_api=error", "quarn_api::other", Level::Warn, false},
      {"trace,quarn_api=error", "quarn_api::client", Level::Warn, false},
      {"quarn_api=error,trace", "quarn_api::client", Level::Warn, false},
      {"quarn_api=error,trace", "quarn_core", Level::Trace, true},
      {"quarn_ui=trace", "quarn_ui", Level::Trace, true},
      {"quarn_ui=trace", "quarn_ui::bar", Level::Trace, true},
      // A module path, not a prefix of text: quarn_uix is another module.
      {"quarn_ui=trace", "quarn_uix", Level::Error, false},
      {"warn,quarn_ui=trace", "quarn_uix", Level::Info, false},
      {"warn,quarn_ui=trace", "quarn_uix", Level::Warn, true},
      {"quarn_ui::bar=off,quarn_ui=trace", "quarn_ui::bar", Level::Error, false},
      {"quarn_ui", "quarn_ui::bar", Level::Trace, true},  // a bare target is enabled fully
      {"info", "quarn_api::client", Level::Info, true},
      {"info", "quarn_api::client", Level::Debug, false},
      {"WARNING", "x", Level::Warn, true},
      {"WARNING", "x", Level::Info, false},
      {"quarn_api=loud", "quarn_api", Level::Info, false},  // skipped: the default stands
      {"quarn_api=loud", "quarn_api", Level::Warn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " for " + c.target);
    set_filter(c.filter);
    EXPECT_EQ(enabled(c.level, c.target), c.shown);
  }
}

TEST_F(LogFilter, AnUnsetOrEmptyVariableShowsWarningsAndErrors) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    set_filter("trace");
    test::ScopedEnv env("QUARN_LOG", value);
    init_from_env();
    EXPECT_TRUE(enabled(Level::Warn, "quarn_api::client"));
    EXPECT_FALSE(enabled(Level::Info, "quarn_api::client"));
  }
  test::ScopedEnv env("QUARN_LOG", "quarn_api::client=debug");
  init_from_env();
  EXPECT_TRUE(enabled(Level::Debug, "quarn_api::client"));
  EXPECT_FALSE(enabled(Level::Error, "quarn_core"));
}

}  // namespace
}  // namespace quarn::log
