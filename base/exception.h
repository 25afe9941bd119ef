// The one exception family of the program. Every failure that the user may see
// travels as an Exception carrying its message in UTF-8; the single place that
// catches (the error box on Windows, stderr in the tools) shows message() as is.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace base {

class Exception : public std::exception {
public:
    explicit Exception(std::string utf8Message) : message_(std::move(utf8Message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// Replaces the first "%s" of a message template. The templates are fixed texts
// of the program with exactly one placeholder, so no general formatter is needed.
inline std::string FillPlaceholder(std::string pattern, const std::string& arg) {
    const auto at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, arg);
    return pattern;
}

}  // namespace base
