/*
 * Creates the form's child windows and wraps each handle in a Control. A Label measures its
 * caption with its own font and resizes itself, from construction and on every caption change. An
 * Image paints from its own window class: its constructor stores the object in the window's user
 * data, and WndProc reads it back to paint the off-screen canvas. RegisterWindowClass must run
 * before the first Image is constructed, or its CreateChild fails.
 */
#include "win/controls.h"

namespace win {
namespace {

constexpr wchar_t kImageClass[] = L"TorvelinImage";

// The ID goes in as the HMENU of a child window, which makes it the control's ID for GetDlgItem
// and WM_COMMAND.
HWND CreateChild(const wchar_t* cls, DWORD style, HWND parent, int id, const RECT& r, const std::wstring& text) {
    HWND hwnd = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                nullptr);
    if (!hwnd) throw std::bad_alloc();  // out of window resources: nothing better to report
    return hwnd;
}

}  // namespace

void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

std::wstring Control::Caption() const {
    // One more than the length leaves room for the terminator; the resize then keeps only the
    // characters copied, e.g. "OK": a buffer of 3, then 2.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Control::SetCaption(const std::wstring& text) { SetWindowTextW(hwnd_, text.c_str()); }

RECT Control::Bounds() const {
    RECT r;
    GetWindowRect(hwnd_, &r);
    // Both corners pass as two POINTs, turning the screen rectangle into the parent's client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Plain push buttons: none is ever the default button, so Enter clicks none.
Button::Button(HWND parent, int id, const RECT& bounds, const std::wstring& caption, HFONT font)
    : Control(CreateChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, parent, id, bounds, caption)) {
    // FALSE: the font takes effect without redrawing now.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

Label::Label(HWND parent, int id, int left, int top, const std::wstring& caption, HFONT font, int wrapWidth)
    : Control(CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, parent, id, RECT{left, top, left, top}, caption)),
      font_(font),
      wrapWidth_(wrapWidth) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    FitToText();
}

void Label::SetCaption(const std::wstring& text) {
    Control::SetCaption(text);
    FitToText();
}

void Label::FitToText() {
    const std::wstring text = Caption();
    const WindowDc dc(hwnd_);
    const SelectObjectScope select(dc.get(), font_);
    // The static control draws with DrawText, so measure with it too; an
    // empty label keeps the height of one line.
    RECT r{0, 0, wrapWidth_, 0};
    // With a wrap width, DrawText breaks words within it and returns the height of all lines;
    // without one it returns one line's width and height.
    const UINT wrap = wrapWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | wrap);
    // An empty caption is measured as " " for the height of a line, then given no width.
    if (text.empty()) r.right = 0;
    // SWP_NOMOVE keeps the left and top the label was created at.
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Image::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kImageClass;
    RegisterClassExW(&wc);
}

Image::Image(HWND parent, int id, const RECT& bounds) : Control(CreateChild(kImageClass, 0, parent, id, bounds, L"")) {
    // Until this line WndProc finds no object, so messages sent during creation paint nothing.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Canvas& Image::GetCanvas() {
    if (!canvas_) {
        RECT r;
        GetClientRect(hwnd_, &r);
        canvas_ = std::make_unique<Canvas>(r.right, r.bottom);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);  // whoever asks for the canvas is about to draw
    return *canvas_;
}

void Image::Paint(HDC dc) const {
    RECT r;
    GetClientRect(hwnd_, &r);
    if (canvas_) {
        BitBlt(dc, 0, 0, canvas_->Width(), canvas_->Height(), canvas_->Dc(), 0, 0, SRCCOPY);
    } else {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));  // no picture yet: the form shows through
    }
}

// Painting throws nothing; no C++ exception may cross this callback.
LRESULT CALLBACK Image::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Paint covers the whole client area itself, so the background is never erased first.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (const auto* self = reinterpret_cast<const Image*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace win
