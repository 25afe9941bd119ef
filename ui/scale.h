// The program's windows are laid out in pixels at 96 dpi, Windows' 100%. The
// program declares itself per-monitor DPI-aware (in its manifest), so Windows
// hands each window the DPI of its monitor and never stretches it: every
// length of a layout is scaled by the window's DPI / 96, when the window is
// built and again when it moves to a monitor of another DPI.
#pragma once

#include <windows.h>

namespace ui {

// The DPI at which a layout's lengths are written.
constexpr int kLayoutDpi = 96;

class Scale {
public:
    explicit constexpr Scale(int dpi) : dpi_(dpi > 0 ? dpi : kLayoutDpi) {}

    int Dpi() const { return dpi_; }
    // A length at 96 dpi in pixels of this scale, rounded to the nearest.
    int operator()(int length) const { return MulDiv(length, dpi_, kLayoutDpi); }
    // A rectangle at 96 dpi: its corner and its size each scaled, so that
    // controls of the same size stay the same size.
    RECT operator()(const RECT& r) const {
        const int left = (*this)(r.left), top = (*this)(r.top);
        return {left, top, left + (*this)(r.right - r.left), top + (*this)(r.bottom - r.top)};
    }

private:
    int dpi_;
};

// A window's scale: its monitor's DPI where the system tells a window's own
// (GetDpiForWindow, Windows 10 1607 and later), else the system's DPI, the
// one a system-aware program gets for every window. Null: the system's.
Scale ScaleOf(HWND window);

}  // namespace ui
