#include "ui/canvas.h"

#include "base/exception.h"
#include "ui/font.h"

namespace ui {

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    const WindowDc screen(nullptr);
    bitmap_.reset(CreateCompatibleBitmap(screen.get(), width, height));
    dc_.reset(CreateCompatibleDC(screen.get()));
    if (!bitmap_ || !dc_) throw std::bad_alloc();
    SelectObject(dc_.get(), bitmap_.get());
    SetTextColor(dc_.get(), GetSysColor(COLOR_WINDOWTEXT));
    // A fresh bitmap is black; start from the window colour like any new picture.
    brushColor_ = GetSysColor(COLOR_WINDOW);
    FillRect(0, 0, width, height);
}

void Canvas::FillRect(int left, int top, int right, int bottom) {
    const UniqueBrush brush(CreateSolidBrush(brushColor_));
    const RECT r{left, top, right, bottom};
    ::FillRect(dc_.get(), &r, brush.get());
}

void Canvas::SetFontHeight(int height) {
    UniqueFont font = CreateUiFont(height);
    SelectObject(dc_.get(), font.get());
    font_ = std::move(font);  // the old font is no longer selected: safe to delete
}

void Canvas::TextAt(int x, int y, std::wstring_view text) {
    ExtTextOutW(dc_.get(), x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
}

}  // namespace ui
