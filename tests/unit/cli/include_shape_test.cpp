// What a command file compiles: the headers every command sees (the kit and
// the definition helpers, also the precompiled header) reach no record or
// endpoint table, and the codec and request bodies stay in the .cpp files
// that compile them once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSrc = fs::path(QUARN_SOURCE_DIR) / "src";

// The project headers a file includes, as written ("api/client/client.h").
std::vector<std::string> includes_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    const std::string tag = "#include \"";
    if (line.rfind(tag, 0) != 0) continue;
    const auto end = line.find('"', tag.size());
    if (end != std::string::npos) out.push_back(line.substr(tag.size(), end - tag.size()));
  }
  return out;
}

// Every project header reached from `start`, itself included.
std::set<std::string> reached_from(const std::string& start) {
  std::set<std::string> seen;
  std::vector<std::string> todo{start};
  while (!todo.empty()) {
    std::string h = todo.back();
    todo.pop_back();
    if (!seen.insert(h).second || !fs::exists(kSrc / h)) continue;
    for (auto& next : includes_of(kSrc / h)) todo.push_back(next);
  }
  return seen;
}

std::string listed(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += "  " + s + "\n";
  return out;
}

TEST(IncludeShape, TheKitAndTheDefinitionHelpersReachNoRecordOrEndpointTable) {
  for (const char* start : {"cli/kit/kit.h", "cli/kit/def_helpers.h"}) {
    ASSERT_TRUE(fs::exists(kSrc / start)) << start;
    std::vector<std::string> tables;
    for (const auto& h : reached_from(start))
      if (h.starts_with("api/records/") || h.starts_with("api/ops/")) tables.push_back(h);
    EXPECT_TRUE(tables.empty()) << start << " reaches:\n" << listed(tables);
  }
}

TEST(IncludeShape, NoHeaderIncludesTheCodecOrTheRequestBodies) {
  std::vector<std::string> offenders;
  for (const auto& e : fs::recursive_directory_iterator(kSrc)) {
    if (e.path().extension() != ".h") continue;
    for (const auto& inc : includes_of(e.path()))
      if (inc == "json/record_codec.h" || inc == "api/ops/endpoint_impl.h")
        offenders.push_back(fs::relative(e.path(), kSrc).string() + " -> " + inc);
  }
  EXPECT_TRUE(offenders.empty()) << listed(offenders);
}

}  // namespace
