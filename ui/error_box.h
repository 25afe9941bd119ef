// The one place that shows a failure to the user: a message box with one OK
// button and the stop icon, captioned with the application's title, over the
// program's windows, which stay disabled while it shows. Its first line is the
// exception's message; below it, when the exception carries them, the system's
// text for the error code it carries and the thrower's own advice, which
// replaces the system's text unless the thrower asked for both.
//
// Start-up and every event handler run their work through RunGuarded, so an
// exception that leaves them ends up here and the program goes on with its
// next message (what the handler did before the throw stays done).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/exception.h"

namespace ui {

// The title taken from a program file's path: the file name without its folder
// and without everything from its first "." on, lower-cased from the second
// character on. "C:\x\SETUP.EXE" gives "Setup".
std::wstring ApplicationTitleFromPath(std::wstring_view modulePath);
// ... of the running program.
std::wstring ApplicationTitle();

// What the box says, in UTF-8: the message, and what the exception carries
// for the line below it.
struct ErrorReport {
    std::string message;
    std::uint32_t systemError = 0;  // 0: none
    const char* advice = nullptr;   // a fixed text; null: none
    base::AdvicePlace advicePlace = base::AdvicePlace::InsteadOfSystemLine;
};

// The report for the exception being handled (call it only from a catch
// handler): what our own exceptions carry, clear Japanese texts for running out
// of memory and for anything unexpected. It rethrows the exception to tell its
// kind, rather than holding it in a std::exception_ptr, whose runtime support
// SETUP.EXE would otherwise carry for this alone.
ErrorReport CurrentError();

// The box's first line: the message, with "." appended when its last
// character sorts after "." (which holds for every Japanese message).
std::wstring ErrorBoxText(std::string_view utf8Message);
// The whole text: that line, and below it the advice or, without one, the
// system's line for the error code (none when there is neither); both, the
// system's line first, when the advice goes below it.
std::wstring ErrorBoxText(const ErrorReport& report);

// The system's own text for an error code, in the user's language, cut at its
// first line break; empty when the system has none.
std::wstring SystemErrorLine(std::uint32_t code);

// Shows the box for the exception being handled (only from a catch handler)
// and returns when the user has closed it. Never throws.
void ShowCurrentException() noexcept;

// Runs `work`; an exception that leaves it is shown. True when none did.
template <typename Work>
bool RunGuarded(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

}  // namespace ui
