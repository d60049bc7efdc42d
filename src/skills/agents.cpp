/*
 * Decides which agents a skill is installed for. A given comma list is split, trimmed and looked
 * up by id in the fixed table; without one, each row's detection rule is tried against the file
 * system. Results are pointers into that table, which lives as long as the program, so they stay
 * valid and are not to be freed. Nothing is cached here: detection looks at the disk again on each
 * call. Rows may share a project skills folder, so two selected agents can mean the same folder.
 */
#include "skills/agents.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "util/error.h"
#include "util/paths.h"
#include "util/text.h"

namespace quarn::skills {
namespace {

// clang-format off
constexpr AgentSpec kAgents[] = {
    {"aider-desk", "AiderDesk", ".aider-desk/skills", {AgentDetect::HomePath, ".aider-desk"}},
    {"amp", "Amp", ".agents/skills", {AgentDetect::XdgConfigPath, "amp"}},
    {"antigravity", "Antigravity", ".agents/skills", {AgentDetect::HomePath, ".gemini/antigravity"}},
    {"augment", "Augment", ".augment/skills", {AgentDetect::HomePath, ".augment"}},
    {"bob", "IBM Bob", ".bob/skills", {AgentDetect::HomePath, ".bob"}},
    {"claude-code", "Claude Code", ".claude/skills", {AgentDetect::ClaudeConfigDir, ""}},
    {"openclaw", "OpenClaw", "skills", {AgentDetect::OpenClawHome, ""}},
    {"cline", "Cline", ".agents/skills", {AgentDetect::HomePath, ".cline"}},
    {"codearts-agent", "CodeArts Agent", ".codeartsdoer/skills", {AgentDetect::HomePath, ".codeartsdoer"}},
    {"codebuddy", "CodeBuddy", ".codebuddy/skills", {AgentDetect::CwdOrHomePath, ".codebuddy"}},
    {"codemaker", "Codemaker", ".codemaker/skills", {AgentDetect::HomePath, ".codemaker"}},
    {"codestudio", "Code Studio", ".codestudio/skills", {AgentDetect::HomePath, ".codestudio"}},
    {"codex", "Codex", ".agents/skills", {AgentDetect::CodexHome, ""}},
    {"command-code", "Command Code", ".commandcode/skills", {AgentDetect::HomePath, ".commandcode"}},
    {"continue", "Continue", ".continue/skills", {AgentDetect::CwdOrHomePath, ".continue"}},
    {"cortex", "Cortex Code", ".cortex/skills", {AgentDetect::HomePath, ".snowflake/cortex"}},
    {"crush", "Crush", ".crush/skills", {AgentDetect::HomePath, ".config/crush"}},
    {"cursor", "Cursor", ".agents/skills", {AgentDetect::HomePath, ".cursor"}},
    {"deepagents", "Deep Agents", ".agents/skills", {AgentDetect::HomePath, ".deepagents"}},
    {"devin", "Devin for Terminal", ".devin/skills", {AgentDetect::XdgConfigPath, "devin"}},
    {"dexto", "Dexto", ".agents/skills", {AgentDetect::HomePath, ".dexto"}},
    {"droid", "Droid", ".factory/skills", {AgentDetect::HomePath, ".factory"}},
    {"firebender", "Firebender", ".agents/skills", {AgentDetect::HomePath, ".firebender"}},
    {"forgecode", "ForgeCode", ".forge/skills", {AgentDetect::HomePath, ".forge"}},
    {"gemini-cli", "Gemini CLI", ".agents/skills", {AgentDetect::HomePath, ".gemini"}},
    {"github-copilot", "GitHub Copilot", ".agents/skills", {AgentDetect::HomePath, ".copilot"}},
    {"goose", "Goose", ".goose/skills", {AgentDetect::XdgConfigPath, "goose"}},
    {"hermes-agent", "Hermes Agent", ".hermes/skills", {AgentDetect::HomePath, ".hermes"}},
    {"junie", "Junie", ".junie/skills", {AgentDetect::HomePath, ".junie"}},
    {"iflow-cli", "iFlow CLI", ".iflow/skills", {AgentDetect::HomePath, ".iflow"}},
    {"kilo", "Kilo Code", ".kilocode/skills", {AgentDetect::HomePath, ".kilocode"}},
    {"kimi-cli", "Kimi Code CLI", ".agents/skills", {AgentDetect::HomePath, ".kimi"}},
    {"kiro-cli", "Kiro CLI", ".kiro/skills", {AgentDetect::HomePath, ".kiro"}},
    {"kode", "Kode", ".kode/skills", {AgentDetect::HomePath, ".kode"}},
    {"mcpjam", "MCPJam", ".mcpjam/skills", {AgentDetect::HomePath, ".mcpjam"}},
    {"mistral-vibe", "Mistral Vibe", ".vibe/skills", {AgentDetect::VibeHome, ""}},
    {"mux", "Mux", ".mux/skills", {AgentDetect::HomePath, ".mux"}},
    {"opencode", "OpenCode", ".agents/skills", {AgentDetect::XdgConfigPath, "opencode"}},
    {"openhands", "OpenHands", ".openhands/skills", {AgentDetect::HomePath, ".openhands"}},
    {"pi", "Pi", ".pi/skills", {AgentDetect::HomePath, ".pi/agent"}},
    {"qoder", "Qoder", ".qoder/skills", {AgentDetect::HomePath, ".qoder"}},
    {"qwen-code", "Qwen Code", ".qwen/skills", {AgentDetect::HomePath, ".qwen"}},
    {"replit", "Replit", ".agents/skills", {AgentDetect::CwdOrHomePath, ".replit"}},
    {"rovodev", "Rovo Dev", ".rovodev/skills", {AgentDetect::HomePath, ".rovodev"}},
    {"roo", "Roo Code", ".roo/skills", {AgentDetect::HomePath, ".roo"}},
    {"tabnine-cli", "Tabnine CLI", ".tabnine/agent/skills", {AgentDetect::HomePath, ".tabnine"}},
    {"trae", "Trae", ".trae/skills", {AgentDetect::HomePath, ".trae"}},
    {"trae-cn", "Trae CN", ".trae/skills", {AgentDetect::HomePath, ".trae-cn"}},
    {"warp", "Warp", ".agents/skills", {AgentDetect::HomePath, ".warp"}},
    {"windsurf", "Windsurf", ".windsurf/skills", {AgentDetect::HomePath, ".codeium/windsurf"}},
    {"zencoder", "Zencoder", ".zencoder/skills", {AgentDetect::HomePath, ".zencoder"}},
    {"neovate", "Neovate", ".neovate/skills", {AgentDetect::HomePath, ".neovate"}},
    {"pochi", "Pochi", ".pochi/skills", {AgentDetect::HomePath, ".pochi"}},
    {"adal", "AdaL", ".adal/skills", {AgentDetect::HomePath, ".adal"}},
    {"universal", "Universal", ".agents/skills", {AgentDetect::Never, ""}},
};
// clang-format on

namespace fs = std::filesystem;

// The pieces are views into `s`, which must outlive them. Empty pieces are kept for the caller to
// skip: "a,,b" gives a, an empty piece and b, and empty input gives one empty piece.
std::vector<std::string_view> split_commas(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    auto comma = s.find(',', start);
    out.push_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

// Metadata readable, links followed.
bool path_exists(const fs::path& p) {
  struct stat st;
  // A plain file counts as well as a folder. Any stat failure counts as absent, be it a dangling
  // link or a parent folder that may not be searched.
  return ::stat(p.c_str(), &st) == 0;
}

// Keeps unset apart from set but empty. The copy matters, as a later change to the environment may
// invalidate what getenv returned.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

fs::path xdg_config_dir() {
  auto v = env_text("XDG_CONFIG_HOME");
  // An empty value counts as unset, and so does one that is not UTF-8. The value is not trimmed,
  // unlike in env_dir_or_home.
  if (v && !v->empty() && util::is_valid_utf8(*v)) return fs::path(*v);
  return home_dir_or_empty() / ".config";
}

// Rows are judged independently, so nested folders match twice: with .gemini/antigravity under the
// home folder, the row for .gemini matches too.
bool detected(const AgentSpec& a) {
  const fs::path home = home_dir_or_empty();
  switch (a.detect.kind) {
    // Without a home folder the left side is empty and the joined path is relative, so the current
    // folder is searched instead.
    case AgentDetect::HomePath: return path_exists(home / a.detect.path);
    case AgentDetect::XdgConfigPath: return path_exists(xdg_config_dir() / a.detect.path);
    case AgentDetect::CwdOrHomePath: {
      std::error_code ec;
      // The error_code form does not throw when the current folder has been removed; the home
      // folder is then tried alone.
      fs::path cwd = fs::current_path(ec);
      if (!ec && path_exists(cwd / a.detect.path)) return true;
      return path_exists(home / a.detect.path);
    }
    // Either the user's own folder or the system-wide one is enough.
    case AgentDetect::CodexHome:
      return path_exists(env_dir_or_home("CODEX_HOME", ".codex")) || path_exists("/etc/codex");
    case AgentDetect::ClaudeConfigDir: return path_exists(env_dir_or_home("CLAUDE_CONFIG_DIR", ".claude"));
    case AgentDetect::VibeHome: return path_exists(env_dir_or_home("VIBE_HOME", ".vibe"));
    case AgentDetect::OpenClawHome:
      for (const char* d : {".openclaw", ".clawdbot", ".moltbot"})
        if (path_exists(home / d)) return true;
      return false;
    // Such a row can be selected only by its id.
    case AgentDetect::Never: return false;
  }
  return false;
}

}  // namespace

std::span<const AgentSpec> agent_table() { return kAgents; }

const AgentSpec* find_agent_by_id(std::string_view id) {
  for (const auto& a : kAgents)
    if (a.id == id) return &a;
  return nullptr;
}

std::vector<const AgentSpec*> detect_installed_agents() {
  std::vector<const AgentSpec*> out;
  for (const auto& a : kAgents)
    if (detected(a)) out.push_back(&a);
  return out;
}

fs::path env_dir_or_home(const char* variable, std::string_view fallback) {
  // A value that is unset, not UTF-8 or blank leads to the fallback. The result is not checked for
  // existence; detected() does that for its own calls.
  if (auto v = env_text(variable); v && util::is_valid_utf8(*v)) {
    std::string_view t = util::trim_unicode_space(*v);
    // t is a view into *v, so the text is copied out before v goes away; " /opt/x " yields the
    // path /opt/x.
    if (!t.empty()) return fs::path(std::string(t));
  }
  return home_dir_or_empty() / fallback;
}

fs::path home_dir_or_empty() { return util::home_dir().value_or(fs::path()); }

// Never returns an empty list: both ways throw instead. Agents named in the list are taken without
// testing whether they are installed, in the order given, and an id given twice is returned twice.
std::vector<const AgentSpec*> select_skill_agents(const std::optional<std::string>& agent) {
  std::vector<const AgentSpec*> out;
  if (agent) {
    for (std::string_view piece : split_commas(*agent)) {
      std::string_view id = util::trim_unicode_space(piece);
      if (id.empty()) continue;
      const AgentSpec* a = find_agent_by_id(id);
      // One unknown id fails the whole call. The 55 in the message is plain text that matches the
      // row count of kAgents, so adding or removing a row means changing it as well.
      if (!a)
        throw Error(
            fmt::format("未知 agent '{}'\n\n提示：quarnctl skill 已知 agent 见 vercel-skills 列表（55 个）", id));
      out.push_back(a);
    }
    // Reached by a list with nothing but commas and blanks, and by an empty string, which does not
    // fall back to detection.
    if (out.empty()) throw Error("--agent 参数为空");
    return out;
  }
  out = detect_installed_agents();
  if (out.empty())
    throw Error(
        "未检测到任何已安装的 AI agent\n\n提示：用 --agent <name> 显式指定（如 claude-code / windsurf / "
        "cursor），\n或先装一个 agent（创建对应目录如 ~/.claude）");
  return out;
}

}  // namespace quarn::skills
