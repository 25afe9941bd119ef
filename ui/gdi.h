// Owners of the toolkit's GDI objects, DCs and top-level windows, on the
// pattern of the OS handle owners below them.
#pragma once

#include <windows.h>

#include "os/handle.h"

namespace ui {

template <typename T>
struct GdiObjectTraits : os::NullWhenInvalid<T> {  // fonts, bitmaps, brushes, pens
    static void Close(T h) noexcept { DeleteObject(h); }
};
struct MemoryDcTraits : os::NullWhenInvalid<HDC> {  // CreateCompatibleDC
    static void Close(Type h) noexcept { DeleteDC(h); }
};
struct WindowTraits : os::NullWhenInvalid<HWND> {  // top-level windows we create; child windows go with their parent
    static void Close(Type h) noexcept { DestroyWindow(h); }
};

using UniqueFont = os::UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = os::UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = os::UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = os::UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueMemoryDc = os::UniqueHandle<MemoryDcTraits>;
using UniqueWindow = os::UniqueHandle<WindowTraits>;

// A window's DC, released to its window.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) noexcept : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC for a scope and puts the previous one back.
class SelectObjectScope {
public:
    SelectObjectScope(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(SelectObject(dc, obj)) {}
    ~SelectObjectScope() { SelectObject(dc_, old_); }
    SelectObjectScope(const SelectObjectScope&) = delete;
    SelectObjectScope& operator=(const SelectObjectScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace ui
