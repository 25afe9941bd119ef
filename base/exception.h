// The one exception family of the program. Every failure that the user may see
// travels as an Exception carrying its message in UTF-8; the single place that
// catches (the error box on Windows, stderr in the tools) shows message() as is.
//
// Beside the message an exception may carry why it happened, for the error box
// to say below it: the system's error code of the call that failed (0 for
// none), and a line of the thrower's own that says what to do (a fixed text of
// the program, in UTF-8). The advice takes the place of the system's text for
// that code, unless the thrower asks for both: the system's line says what went
// wrong, the advice below it what to do.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace base {

enum class AdvicePlace { InsteadOfSystemLine, BelowSystemLine };

class Exception : public std::exception {
public:
    explicit Exception(std::string utf8Message, std::uint32_t systemError = 0, const char* utf8Advice = nullptr,
                       AdvicePlace advicePlace = AdvicePlace::InsteadOfSystemLine)
        : message_(std::move(utf8Message)), advice_(utf8Advice), systemError_(systemError), advicePlace_(advicePlace) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    std::uint32_t systemError() const noexcept { return systemError_; }
    const char* advice() const noexcept { return advice_; }  // null: none
    AdvicePlace advicePlace() const noexcept { return advicePlace_; }

private:
    std::string message_;
    const char* advice_;
    std::uint32_t systemError_;
    AdvicePlace advicePlace_;
};

}  // namespace base
