#include "cli/main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/aliases.h"
#include "cli/async_main.h"
#include "cli/completion.h"
#include "cli/extension/paths.h"
#include "cli/extension/run.h"
#include "cli/root_help.h"
#include "cli/subcommand_help.h"
#include "util/error.h"
#include "util/io.h"
#include "util/process.h"
#include "util/signals.h"

namespace quarn::cli {
namespace {

bool is_help_flag(const std::string& s) { return s == "-h" || s == "--help"; }

}  // namespace

ColorChoice cli_color_choice() { return ColorChoice::Auto; }

bool use_color(ColorChoice choice) {
  switch (choice) {
    case ColorChoice::Always: return true;
    case ColorChoice::Never: return false;
    case ColorChoice::Auto: return ::isatty(2) == 1;
  }
  return false;
}

std::string style_text(std::string_view text, TextStyle style, bool color) {
  if (!color) return std::string(text);
  const char* start = "";
  switch (style) {
    case TextStyle::ErrorWord: start = "\x1b[1m\x1b[31m"; break;
    case TextStyle::Tip: start = "\x1b[32m"; break;
    case TextStyle::Unrecognised: start = "\x1b[33m"; break;
    case TextStyle::UsageWord: start = "\x1b[1m\x1b[4m"; break;
    case TextStyle::Literal: start = "\x1b[1m"; break;
  }
  return std::string(start) + std::string(text) + "\x1b[0m";
}

std::string format_error_line(std::string_view message, bool color) {
  // The message quotes servers and files; with colour (a terminal) it is
  // made safe here, as the line then goes out with the colours kept.
  return style_text("错误", TextStyle::ErrorWord, color) + ": " +
         (color ? util::terminal_safe(message) : std::string(message)) + "\n\n";
}

std::string format_error_text(std::string_view message) {
  return format_error_line(message, use_color(cli_color_choice()));
}

const MovedCommand* find_moved_command(std::string_view word) {
  for (const auto& row : MOVED_COMMANDS)
    if (row.name == word) return &row;
  return nullptr;
}

std::string moved_command_hint(const MovedCommand& row, bool color) {
  auto green = [&](std::string_view t) { return style_text(t, TextStyle::Tip, color); };
  auto quoted = [&](std::string_view t) { return green(fmt::format("'{}'", t)); };
  std::string tip = green("提示:");
  if (row.kind == MovedCommand::Kind::Similar) {
    tip += " 存在相近子命令：" + quoted(row.similar);
  } else if (!row.transitional.empty()) {
    tip += " 该命令已迁出为独立 extension。\n        • 过渡期：使用 " + quoted(row.transitional) +
           " 直接调 QUARN OpenAPI 替代\n        • Phase 3 后：使用 " +
           quoted("quarnctl ext install " + std::string(row.extension)) + " 安装独立 extension";
  } else {
    tip += " 该命令已迁出为独立 extension，Phase 3 后可用 " +
           quoted("quarnctl ext install " + std::string(row.extension)) + " 安装";
  }
  std::string out = style_text("错误", TextStyle::ErrorWord, color) + ": 无法识别子命令 " +
                    style_text(fmt::format("'{}'", row.name), TextStyle::Unrecognised, color) + "\n\n";
  out += "  " + tip + "\n\n";
  out += style_text("用法:", TextStyle::UsageWord, color) + " quarnctl [OPTIONS] <COMMAND>\n\n";
  out += "更多信息请使用 " + style_text("'--help'", TextStyle::Literal, color) + "。\n\n";
  return out;
}

std::string print_moved_command_hint(const MovedCommand& row) {
  return moved_command_hint(row, use_color(cli_color_choice()));
}

void write_stdout(std::string_view text) {
  try {
    util::process_stdout().raw(text);
    util::process_stdout().flush();
  } catch (const ExitStatus& s) {
    exit_process(s.code);
  } catch (const Error& e) {
    write_stderr(format_error_text(e.chain()));
    std::_Exit(1);
  }
}

void write_stderr(std::string_view text) {
  // This reports what went wrong: standard output failing as it is flushed
  // ahead of the report (a full disk, a file-size limit) must not end the
  // program with a second, unhandled error; the status is a failure already.
  try {
    util::process_stdout().flush();
  } catch (const Error&) {
  } catch (const ExitStatus&) {}
  // Coloured texts are built with their parts from outside made safe.
  if (use_color(cli_color_choice())) util::process_stderr().styled(text);
  else util::process_stderr().print(text);
}

void exit_process(int code) {
  try {
    util::process_stdout().flush();
  } catch (const ExitStatus&) {
  } catch (const Error& e) {
    if (code == 0) {
      write_stderr(format_error_text(e.chain()));
      code = 1;
    }
  }
  std::_Exit(code);
}

int process_main(int argc, char** argv) {
  // A write to a pipe whose reader has gone fails instead of ending us;
  // past a file-size limit every write, standard output included, fails
  // with the command's own error instead of the signal ending us half-way;
  // SIGINT, SIGTERM and SIGHUP remove our temporary files and reach our
  // children before they end us, whatever the command does first.
  util::start_signal_handling();

  // The arguments after the program path.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const std::size_t n = args.size();

  // Root help.
  if (n == 0 || (n == 1 && (is_help_flag(args[0]) || args[0] == "help")) ||
      (n == 2 && args[0] == "help" && is_help_flag(args[1]))) {
    write_stdout(render_root_help());
    exit_process(0);
  }

  // Group help. A command whose sub-commands are optional (info, download)
  // runs when named alone; its page still answers -h/--help and `help NAME`.
  std::optional<std::string> candidate;
  bool bare = false;
  if (n == 1) {
    if (!args[0].starts_with("-") && args[0] != "help") {
      candidate = args[0];
      bare = true;
    }
  } else if (n == 2) {
    if (is_help_flag(args[1])) candidate = args[0];
    else if (args[0] == "help") candidate = args[1];
  }
  if (candidate && is_valid_utf8(*candidate)) {
    if (auto page = render_group_help(*candidate, bare)) {
      write_stdout(*page);
      exit_process(0);
    }
  }

  // Commands that moved elsewhere: a hint, unless the extension is installed.
  const std::string& tested = (n >= 2 && args[0] == "help") ? args[1] : args[0];
  if (const MovedCommand* row = find_moved_command(tested)) {
    bool installed = false;
    if (row->kind == MovedCommand::Kind::Extension) {
      try {
        installed = extension::installed_extension_binary(tested).has_value();
      } catch (...) {
        installed = false;
      }
    }
    if (!installed) {
      write_stderr(print_moved_command_hint(*row));
      exit_process(2);
    }
  }

  // Completion, answered before any runtime exists.
  if ((n == 2 && args[0] == "completion" && is_help_flag(args[1])) ||
      (n == 2 && args[0] == "help" && args[1] == "completion") || args[0] == "completion") {
    exit_process(completion_front_end(args));
  }

  // Aliases (a shell alias ends the process here).
  args = apply_aliases(std::move(args));

  // An installed extension runs without the command tree.
  try {
    if (auto code = extension::run_installed_extension_directly(args)) exit_process(*code);
  } catch (const Error& e) {
    write_stderr(format_error_text(e.chain()));
    exit_process(1);
  }

  // The main body, on this thread: what it fans out goes through
  // util/concurrent.h, whose calling thread takes part in the work.
  int code = 0;
  try {
    async_main(std::move(args));
  } catch (const ExitStatus& s) {
    code = s.code;
  } catch (const Error& e) {
    write_stderr(format_error_text(e.chain()));
    code = 1;
  } catch (const std::exception& e) {
    write_stderr(format_error_text(e.what()));
    code = 1;
  } catch (...) {
    write_stderr(format_error_text("未知错误"));
    code = 1;
  }
  exit_process(code);
}

}  // namespace quarn::cli
