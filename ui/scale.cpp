#include "ui/scale.h"

#include "ui/gdi.h"

namespace ui {

// GetDpiForWindow is looked up at run time: Windows 7 and 8.1 lack it, and
// SETUP.EXE must start there.
Scale ScaleOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (const UINT dpi = window && getDpiForWindow ? getDpiForWindow(window) : 0) return Scale(static_cast<int>(dpi));
    const WindowDc screen(nullptr);
    return Scale(GetDeviceCaps(screen.get(), LOGPIXELSY));
}

}  // namespace ui
