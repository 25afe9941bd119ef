// The program's windows are laid out in pixels at 96 dpi, Windows' 100%. The
// program declares itself DPI-aware (system-aware, in its manifest), so
// Windows hands it the screen's real DPI and never stretches its windows:
// every length of a layout is scaled by DPI / 96 when the window is built.
#pragma once

#include <windows.h>

namespace ui {

// The DPI at which a layout's lengths are written.
constexpr int kLayoutDpi = 96;

class Scale {
public:
    explicit constexpr Scale(int dpi) : dpi_(dpi) {}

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

// The screen's scale, read once per run: a system-aware program keeps the DPI
// it started with.
const Scale& ScreenScale();

}  // namespace ui
