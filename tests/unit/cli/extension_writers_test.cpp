// Every TOML file the extension system writes (manifest, state, registry
// cache) reads back as what was written, whatever its texts hold: generated
// texts of every control character, DEL, quotes, backslashes and multi-byte
// characters, through each writer and its reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli/extension/manifest.h"
#include "cli/extension/registry.h"
#include "cli/extension/state.h"

namespace quarn::cli::extension {
namespace {

// Builds texts that are hard to quote in TOML and drives them through three pairs of writer and
// reader. Each of 200 rounds fills a manifest, a state file and a registry, writes each one,
// parses the result, then compares both the text written again and chosen fields. One generator
// feeds all the rounds, so the order of calls to it decides which text a field gets.
class Texts {
 public:
  std::string operator()() {
    static const std::string pieces[] = {"\"", "\\", "'",  "=", "[",       "]",      "#",   " ",
                                         "a",  "é",  "中", "😀", "\\u0041", "\"\"\"", "'''", "\r\n"};
    std::string s;
    // Zero to nine pieces, so empty texts occur too.
    for (int i = 0, n = static_cast<int>(rng_() % 10); i < n; ++i) {
      // About half the pieces are one control character: DEL on one draw in 33, otherwise 0x00 to
      // 0x1F, NUL included.
      if (rng_() % 2) s += static_cast<char>(rng_() % 0x21 == 0 ? 0x7F : rng_() % 0x20);
      else s += pieces[rng_() % std::size(pieces)];
    }
    return s;
  }

 private:
  // The fixed seed gives the same texts on each run, so a failing round number can be run again.
  std::mt19937 rng_{20261228};
};

TEST(ExtensionWriters, EveryTextReadsBackAsWritten) {
  Texts text;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ExtensionManifest m;
    m.extension.name = "quarn-x";
    m.extension.kind = round % 2 ? ExtensionKind::Script : ExtensionKind::Binary;
    m.extension.host = text();
    m.extension.owner = text();
    m.extension.repo = text();
    m.extension.tag = text();
    m.extension.pinned = round % 3 == 0;
    m.install.installed_at = text();
    m.install.binary_path = text();
    m.install.checksum_sha256 = text();
    if (round % 4 == 0) m.local = LocalInfo{text()};
    const std::string manifest = serialize_extension_manifest(m);
    ExtensionManifest back;
    ASSERT_NO_THROW(back = parse_extension_manifest_text(manifest)) << manifest;
    // Covers fields not compared below, such as owner, but a value the writer drops is missing
    // from both texts; hence the field checks against m.
    EXPECT_EQ(serialize_extension_manifest(back), manifest);
    EXPECT_EQ(back.extension.host, m.extension.host);
    EXPECT_EQ(back.extension.tag, m.extension.tag);
    EXPECT_EQ(back.install.binary_path, m.install.binary_path);
    EXPECT_EQ(back.install.checksum_sha256, m.install.checksum_sha256);
    EXPECT_EQ(back.local.has_value(), m.local.has_value());
    if (m.local && back.local) EXPECT_EQ(back.local->path, m.local->path);

    ExtensionStateFile st;
    st.updates.last_check_at = text();
    st.updates.pending_notices = {text(), text()};
    st.extensions["quarn-x"] = ExtensionState{text(), text()};
    const std::string state = serialize_extension_state(st);
    ExtensionStateFile st_back;
    ASSERT_NO_THROW(st_back = parse_extension_state(state, "state.toml")) << state;
    EXPECT_EQ(serialize_extension_state(st_back), state);
    EXPECT_EQ(st_back.updates.last_check_at, st.updates.last_check_at);
    EXPECT_EQ(st_back.updates.pending_notices, st.updates.pending_notices);
    // Must come before the lookup by operator[], which would insert an empty entry for a missing
    // key.
    ASSERT_EQ(st_back.extensions.count("quarn-x"), 1u) << state;
    EXPECT_EQ(st_back.extensions["quarn-x"].last_latest_tag, st.extensions["quarn-x"].last_latest_tag);

    ExtensionRegistry reg;
    reg.fetched_at = text();
    RegistryEntry e;
    e.name = "quarn-x";
    e.repo = text();
    e.description = text();
    e.kind = text();
    e.min_quarnctl_version = text();
    e.latest_release = text();
    e.latest_release_at = text();
    reg.extension.push_back(e);
    const std::string registry = write_extension_registry(reg);
    ExtensionRegistry reg_back;
    ASSERT_NO_THROW(reg_back = parse_extension_registry(registry)) << registry;
    EXPECT_EQ(write_extension_registry(reg_back), registry);
    ASSERT_EQ(reg_back.extension.size(), 1u) << registry;
    EXPECT_EQ(reg_back.extension[0].description, e.description);
    EXPECT_EQ(reg_back.extension[0].repo, e.repo);
    EXPECT_EQ(reg_back.fetched_at, reg.fetched_at);
  }
}

}  // namespace
}  // namespace quarn::cli::extension
