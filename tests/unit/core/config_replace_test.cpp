// A save replaces the configuration file with a new one (written aside, then
// renamed over it); it never rewrites the old file where it stands, so a
// reader holding the old file, or a second name of it, sees the old text
// whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "cred_support.h"
#include "support/run_cli.h"

using namespace quarn::core;

namespace {

class ConfigReplace : public ::testing::Test {
 protected:
  quarn::test::TempDir home_;
  quarn::test::ScopedEnv home_env_{"HOME", home_.str().c_str()};

  std::filesystem::path keep() const { return home_.path() / "keep.toml"; }
  // A second name for the configuration file as it stands now.
  void hard_link_config() const { std::filesystem::create_hard_link(config_path(), keep()); }
};

TEST_F(ConfigReplace, SaveLeavesAHardLinkWithTheOldText) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  hard_link_config();
  Config cfg = config_load();
  cfg.domain = "b";
  config_save(cfg);
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"b\"\n");
  EXPECT_EQ(*home_.read("keep.toml"), "domain = \"a\"\n") << "the old file was rewritten in place";
  struct stat st {};
  ASSERT_EQ(::stat(config_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u) << "the saved file is a new one";
}

TEST_F(ConfigReplace, UpdateLeavesAHardLinkWithTheOldText) {
  home_.write(".quarn/config.toml", "domain = \"a\"\n");
  hard_link_config();
  update_config([](Config& c) { c.domain = "c"; });
  EXPECT_EQ(*home_.read(".quarn/config.toml"), "domain = \"c\"\n");
  EXPECT_EQ(*home_.read("keep.toml"), "domain = \"a\"\n") << "the old file was rewritten in place";
}

}  // namespace
