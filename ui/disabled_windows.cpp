/*
 * For the object's lifetime, disables the current thread's top-level windows that were visible and
 * enabled, all but one, and enables those same windows again, newest first.
 */
#include "ui/disabled_windows.h"

namespace ui {

OtherWindowsDisabled::OtherWindowsDisabled(HWND except) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
    for (HWND w : disabled_) EnableWindow(w, FALSE);
}

OtherWindowsDisabled::~OtherWindowsDisabled() {
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) {
        // IsWindow skips windows destroyed meanwhile. Windows that were already disabled were
        // never collected, so they stay disabled.
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    }
}

BOOL CALLBACK OtherWindowsDisabled::Collect(HWND w, LPARAM self) {
    auto* me = reinterpret_cast<OtherWindowsDisabled*>(self);
    if (w != me->except_ && IsWindowVisible(w) && IsWindowEnabled(w)) me->disabled_.push_back(w);
    return TRUE;
}

}  // namespace ui
