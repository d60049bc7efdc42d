#pragma once
// How one failed item shows on its own line ("✗ …") among others that went
// well: an API error as its own text, any other error with its causes after
// it, so that the system's reason ("File name too long") is never lost.
#include <exception>
#include <string>

namespace quarn::cli {

std::string failure_text(const std::exception& e);
// "未知错误" for an empty pointer or something not an exception.
std::string failure_text(const std::exception_ptr& e);

}  // namespace quarn::cli
