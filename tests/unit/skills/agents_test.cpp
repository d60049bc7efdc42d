// Where the agents found by their configuration folder are looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "skills/agents.h"
#include "support/run_cli.h"
#include "support/scoped_env.h"

namespace quarn::skills {
namespace {

// An empty XDG_CONFIG_HOME is unset, as the XDG rules say: ~/.config then.
TEST(AgentDetection, AnEmptyXdgConfigHomeMeansTheConfigFolderInHome) {
  test::TempDir home, xdg;
  home.write(".config/amp/settings.json", "{}");
  xdg.write("goose/config.yaml", "");
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
    bool amp;    // under ~/.config
    bool goose;  // under the other folder
  };
  const Case cases[] = {
      {"unset", std::nullopt, true, false},
      {"empty", "", true, false},
      {"another folder", xdg.str(), false, true},
  };
  test::ScopedEnv h("HOME", home.str().c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedEnv x("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
    std::vector<std::string> ids;
    for (const auto* a : detect_installed_agents()) ids.emplace_back(a->id);
    auto has = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    EXPECT_EQ(has("amp"), c.amp);
    EXPECT_EQ(has("goose"), c.goose);
  }
}

}  // namespace
}  // namespace quarn::skills
