#pragma once
// Requests a command starts together and waits for, compiled once here so a
// command file instantiates no thread or result machinery of its own.
#include <exception>
#include <functional>
#include <vector>

namespace quarn::cli::shared {

// Runs every step at once (the calling thread takes one) and returns when all
// have ended: what each step threw, in the steps' order, empty for a step that
// ended normally.
std::vector<std::exception_ptr> run_together(const std::vector<std::function<void()>>& steps);

}  // namespace quarn::cli::shared
