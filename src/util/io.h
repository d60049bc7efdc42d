#pragma once
// The program's standard streams as objects, so a command can be run with
// captured streams (tests) as well as the process's own.
//
// One rule for every write: standard output whose reader has gone (a closed
// pipe) ends the command quietly with status 0; any other failure to write it
// is an error naming its real cause ("写入标准输出失败: No space left on
// device"). Failures to write standard error are ignored: there is nowhere
// left to report them.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quarn::util {

// Text for people on a terminal: C0 and C1 control characters other than
// newline and tab, and DEL, are replaced by a visible form ("^[", "^H",
// "<U+009B>" ...), so text from outside cannot move the cursor, clear the
// screen, set the window title or colour (or hide) what follows; no escape
// sequence passes, a colour neither. Invalid UTF-8 is kept as it is.
std::string terminal_safe(std::string_view text);

// The one-line form of a text from outside, for what is measured and laid
// out (table cells, list fields, progress labels, browse rows): terminal_safe,
// with each line break and tab one space and invalid UTF-8 replaced by U+FFFD,
// so the columns counted are the columns drawn and one record stays one row.
std::string terminal_line(std::string_view text);

class Output {
 public:
  virtual ~Output() = default;

  // Text for people: made terminal_safe when the stream is a terminal.
  // Text that holds the program's own colours goes through styled().
  void print(std::string_view text);
  template <class... A>
  void print(fmt::format_string<A...> f, A&&... a) {
    print(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }
  // Text holding the program's own colours (tui/style.h) around parts from
  // outside that were made shown() or shown_line() first. On a terminal its
  // colour sequences (ESC [ digits/semicolons m) are written as they are and
  // every other control is made visible.
  void styled(std::string_view text);
  template <class... A>
  void styled(fmt::format_string<A...> f, A&&... a) {
    styled(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }
  // A part from outside as print shows it: terminal_safe on a terminal,
  // unchanged elsewhere (a pipe gets the exact text).
  std::string shown(std::string_view text) const;
  // terminal_line on a terminal, unchanged elsewhere.
  std::string shown_line(std::string_view text) const;
  // Exact bytes (JSON, response bodies, scripts): never changed.
  void raw(std::string_view bytes);
  // Writes whatever is buffered.
  void flush();

  virtual bool is_terminal() const = 0;

 protected:
  // Writes all of `bytes` or throws as the rule above says.
  virtual void write_through(std::string_view bytes) = 0;
  // Streams that buffer keep up to this many bytes before writing.
  virtual std::size_t buffer_limit() const { return 0; }
  // Called before this stream writes: lets standard error flush standard
  // output first, so their lines keep their order on one terminal.
  virtual void before_write() {}

 private:
  void append(std::string_view bytes);
  std::recursive_mutex mu_;
  std::string buf_;
};

class Input {
 public:
  virtual ~Input() = default;
  virtual bool is_terminal() const = 0;
  // One line without its "\n" (a final line without one too); none at the end.
  // Throws quarn::Error when the stream cannot be read.
  virtual std::optional<std::string> read_line() = 0;
  // Everything up to the end. Throws quarn::Error on a read failure.
  virtual std::string read_all() = 0;
  // Like read_all, but stops once more than `max_bytes` have come: a result
  // longer than `max_bytes` means the stream holds more (the rest is left
  // unread), so no more than the bound is ever held. Streams whose text is in
  // memory already may keep this default.
  virtual std::string read_up_to(std::size_t max_bytes) {
    std::string all = read_all();
    if (all.size() > max_bytes) all.resize(max_bytes + 1);
    return all;
  }
};

// The process's streams (file descriptors 0, 1 and 2).
Output& process_stdout();
Output& process_stderr();
Input& process_stdin();

// Captured streams for tests; `terminal` says what is_terminal() answers.
class StringOutput final : public Output {
 public:
  explicit StringOutput(bool terminal = false) : terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  // What was written so far.
  std::string text();

 protected:
  void write_through(std::string_view bytes) override;

 private:
  bool terminal_;
  std::mutex mu_;
  std::string text_;
};

class StringInput final : public Input {
 public:
  explicit StringInput(std::string text = {}, bool terminal = false) : text_(std::move(text)), terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  std::optional<std::string> read_line() override;
  std::string read_all() override;
  std::string read_up_to(std::size_t max_bytes) override;

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool terminal_;
};

// The three streams a command uses; not owned.
struct Streams {
  Output* out = nullptr;
  Output* err = nullptr;
  Input* in = nullptr;

  static Streams process() { return {&process_stdout(), &process_stderr(), &process_stdin()}; }
};

}  // namespace quarn::util
