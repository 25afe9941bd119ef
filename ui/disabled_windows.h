// While a modal window shows (a form, the error box), the program's other
// windows take no input: the thread's visible, enabled top-level windows but
// one are disabled for a scope, and enabled again in reverse order after it.
#pragma once

#include <windows.h>

#include <vector>

namespace ui {

class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND except);
    ~OtherWindowsDisabled();
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Collect(HWND w, LPARAM self);
    HWND except_;
    std::vector<HWND> disabled_;
};

}  // namespace ui
