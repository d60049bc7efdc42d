#pragma once
// The program's one error type: a message plus the chain of causes beneath it.
// Thrown by any layer, printed only by the process main as "错误: a: b: c".
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

class Error : public std::exception {
 public:
  Error() = default;
  explicit Error(std::string message, std::vector<std::string> causes = {})
      : message_(std::move(message)), causes_(std::move(causes)) {}

  // A new error whose message is `context` and whose causes are `inner`'s chain.
  static Error wrap(std::string context, const Error& inner) {
    std::vector<std::string> causes;
    causes.reserve(inner.causes_.size() + 1);
    causes.push_back(inner.message_);
    causes.insert(causes.end(), inner.causes_.begin(), inner.causes_.end());
    return Error(std::move(context), std::move(causes));
  }
  // Same, for any standard exception as the cause.
  static Error wrap(std::string context, const std::exception& inner) {
    if (auto* e = dynamic_cast<const Error*>(&inner)) return wrap(std::move(context), *e);
    return Error(std::move(context), {inner.what()});
  }

  const std::string& message() const noexcept { return message_; }
  const std::vector<std::string>& causes() const noexcept { return causes_; }

  // Message and causes, outermost first, joined by ": ".
  std::string chain() const {
    std::string out = message_;
    for (const auto& c : causes_) {
      out += ": ";
      out += c;
    }
    return out;
  }

  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  std::string message_;
  std::vector<std::string> causes_;
};

// A command line the parser or extraction rejects: printed as the parser's own
// message and ends the process with status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

// Ends the process with a given status after the command has printed what it
// had to say (doctor with a failed check, api on an unsuccessful status, ...).
struct ExitStatus {
  int code = 0;
};

}  // namespace quarn
