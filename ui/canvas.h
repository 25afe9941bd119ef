// An off-screen drawing surface of a fixed size: a memory DC with its own
// bitmap. The image control draws into one and shows it unscaled, so a repaint
// never draws the picture again.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/gdi.h"

namespace ui {

class Canvas {
public:
    Canvas(int width, int height);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    HDC Dc() const { return dc_.get(); }

    // Fills [left, right) x [top, bottom) with the brush colour.
    void SetBrushColor(COLORREF color) { brushColor_ = color; }
    void FillRect(int left, int top, int right, int bottom);

    // Text drawn without a background box, so whatever lies below shows
    // between the glyphs.
    void SetTransparentText() { SetBkMode(dc_.get(), TRANSPARENT); }
    // The UI face at this height, in pixels of the window the picture is for
    // (set before the first text): positive, the height of the character
    // cell; negative, of the character.
    void SetFontHeight(int height);
    void SetFontColor(COLORREF color) { SetTextColor(dc_.get(), color); }
    // The top-left corner of the first character cell at (x, y).
    void TextAt(int x, int y, std::wstring_view text);

private:
    int width_, height_;
    // Declared before the DC so that they outlive it: a DC is deleted with
    // its objects still selected, and only then can they be deleted.
    UniqueBitmap bitmap_;
    UniqueFont font_;
    UniqueMemoryDc dc_;
    COLORREF brushColor_ = RGB(255, 255, 255);
};

}  // namespace ui
