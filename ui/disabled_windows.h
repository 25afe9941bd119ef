// While a modal window shows (a form, the error box), the program's other
// windows take no input: the thread's visible, enabled top-level windows but
// one are disabled for a scope, and enabled again in reverse order after it.
#pragma once

#include <windows.h>

#include <vector>

namespace ui {

class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND except) : except_(except) {
        EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
        for (HWND w : disabled_) EnableWindow(w, FALSE);
    }
    ~OtherWindowsDisabled() {
        for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) {
            if (IsWindow(*it)) EnableWindow(*it, TRUE);
        }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Collect(HWND w, LPARAM self) {
        auto* me = reinterpret_cast<OtherWindowsDisabled*>(self);
        if (w != me->except_ && IsWindowVisible(w) && IsWindowEnabled(w)) me->disabled_.push_back(w);
        return TRUE;
    }
    HWND except_;
    std::vector<HWND> disabled_;
};

}  // namespace ui
