// The controls the forms are made of: push buttons, labels and an image.
// Each is a child window of its form, created by Form::Build from the layout
// table and destroyed with the form's window.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win/canvas.h"

namespace win {

class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetEnabled(bool enabled);
    std::wstring Caption() const;
    virtual void SetCaption(const std::wstring& text);
    // Paints what is invalid now instead of at the next message pass.
    void Update() const { UpdateWindow(GetParent(hwnd_)); }
    RECT Bounds() const;  // in the parent's client coordinates

protected:
    explicit Control(HWND hwnd) : hwnd_(hwnd) {}
    HWND hwnd_;
};

class Button final : public Control {
public:
    Button(HWND parent, int id, const RECT& bounds, const std::wstring& caption, HFONT font);
    std::function<void()> onClick;  // runs through the form, which catches what it throws
    int tabOrder = -1;
};

// A label sizes itself to its text on every change of caption. With no wrap
// width it is one line that grows to the right; with one, words wrap at it.
class Label final : public Control {
public:
    Label(HWND parent, int id, int left, int top, const std::wstring& caption, HFONT font, int wrapWidth = 0);
    void SetCaption(const std::wstring& text) override;

private:
    void FitToText();
    HFONT font_;
    int wrapWidth_;
};

// Shows an off-screen picture unscaled at its top-left corner. The picture is
// made on first use, of exactly the control's size, and kept for the life of
// the control.
class Image final : public Control {
public:
    Image(HWND parent, int id, const RECT& bounds);
    Canvas& GetCanvas();
    static void RegisterWindowClass(HINSTANCE instance);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Paint(HDC dc) const;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace win
