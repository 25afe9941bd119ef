// The controls the forms are made of: push buttons, labels, an image, and for
// the directory chooser an edit box, list boxes and a drop-down list. Each is
// a child window of its form, created by the form (from its layout table or
// at run time) and destroyed with the form's window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/callback.h"
#include "ui/canvas.h"

namespace ui {

// Registers a window class of the program's module (the forms', the image's)
// with the arrow cursor; ECreateWindowError when the system refuses it (its name
// already taken, say).
void RegisterClassOfOurs(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon = nullptr,
                         HBRUSH background = nullptr);

// What a control is, for the form's keyboard handling. The program is built
// without RTTI (it would carry type names for nothing else), so a control says
// what it is and As<T> asks.
enum class ControlKind { Button, Label, Edit, ListBox, ComboBox, Image };

class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual ControlKind Kind() const = 0;
    HWND Handle() const { return hwnd_; }
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetEnabled(bool enabled);
    std::wstring Caption() const;
    virtual void SetCaption(const wchar_t* text);
    // Paints what is invalid now instead of at the next message pass.
    void Update() const;
    RECT Bounds() const;  // in the parent's client coordinates
    // Moves the control to `bounds`, in the parent's client coordinates: its
    // form lays it out again at a new DPI.
    virtual void Place(const RECT& bounds);

    int tabOrder = -1;  // -1: Tab never stops here
    // The control's place in its form's layout, in pixels at 96 dpi; the
    // form scales it (a label takes only the corner). A negative left: the
    // form places the control itself.
    RECT layoutBounds{-1, -1, -1, -1};

    // A notification the control sent its form (WM_COMMAND); the form runs
    // this as an event handler, so what it throws is shown and goes no further.
    virtual void Notify(WORD /*code*/) {}
    // Owner-drawn items (WM_DRAWITEM); false when the control draws none.
    virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
    // Reached with Tab or a label's accelerator key.
    virtual void FocusByKey() { SetFocus(hwnd_); }

protected:
    explicit Control(HWND hwnd) : hwnd_(hwnd) {}
    HWND hwnd_;
};

// The control as a T, or null when it is another kind (or null).
template <class T>
T* As(Control* control) {
    return control && control->Kind() == T::kKind ? static_cast<T*>(control) : nullptr;
}
template <class T>
const T* As(const Control* control) {
    return control && control->Kind() == T::kKind ? static_cast<const T*>(control) : nullptr;
}

class Button final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Button;
    ControlKind Kind() const override { return kKind; }
    // The button tells its form when it gets and loses the focus, as
    // BN_SETFOCUS and BN_KILLFOCUS notifications.
    Button(HWND parent, int id, const RECT& bounds, const wchar_t* caption, HFONT font);
    base::Callback<> onClick;  // runs through the form, which catches what it throws
    // Drawn with the heavy frame of the button that Enter clicks, or without.
    void SetDefault(bool isDefault);
    bool IsDefault() const;
    void Notify(WORD code) override;
};

// A label sizes itself to its text on every change of caption or place. With
// no wrap width it is one line that grows to the right; with one, words wrap
// at it.
class Label final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Label;
    ControlKind Kind() const override { return kKind; }
    Label(HWND parent, int id, int left, int top, const wchar_t* caption, HFONT font, int wrapWidth = 0);
    void SetCaption(const wchar_t* text) override;
    // Only the corner counts: the label takes the size of its text from it.
    void Place(const RECT& bounds) override;
    // The control that the label's accelerator (the letter after "&") gives
    // the focus to, and that screen readers name by the label. A label with
    // one shows its accelerator underlined; a list box takes its text as its
    // window text.
    void SetFocusControl(Control* target);
    Control* FocusControl() const { return focusControl_; }

private:
    void FitToText();
    int wrapWidth_;
    Control* focusControl_ = nullptr;
};

// A one-line edit box with a sunken frame. Tab into it selects all its text.
class Edit final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Edit;
    ControlKind Kind() const override { return kKind; }
    Edit(HWND parent, int id, const RECT& bounds, const wchar_t* text, HFONT font);
    void SelectAll();
    void FocusByKey() override;
};

// A list box of text items, each with a number of the owner's. Owner-drawn
// when `onDrawItem` is given at creation; the owner then gives the items'
// height (SetItemHeight).
class ListBox final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::ListBox;
    ControlKind Kind() const override { return kKind; }
    using DrawFn = base::Callback<const DRAWITEMSTRUCT&>;
    ListBox(HWND parent, int id, const RECT& bounds, HFONT font, DrawFn onDrawItem = nullptr);

    void Clear();
    int Add(const std::wstring& text, LPARAM data = 0);
    int Selected() const;  // -1 for none
    void SetSelected(int index);
    std::wstring ItemText(int index) const;
    LPARAM ItemData(int index) const;
    // Set by the owner rather than in WM_MEASUREITEM, which comes before the
    // form knows the control.
    void SetItemHeight(int itemHeight) { SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, itemHeight); }

    // Opens the selected item: a double click on an item, or Enter on the
    // list (the form's key handling). Without it Enter on the list clicks the
    // form's active button.
    base::Callback<> onOpen;
    // Backspace on the list (the form's key handling); without it Backspace
    // does nothing there.
    base::Callback<> onBackspace;
    void Notify(WORD code) override;
    bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    DrawFn onDrawItem_;
};

// A drop-down list to pick one of its items from; no typing. Its bounds
// reach down to the bottom of the open list: the closed box's height is the
// system's, from the font.
class ComboBox final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::ComboBox;
    ControlKind Kind() const override { return kKind; }
    ComboBox(HWND parent, int id, const RECT& bounds, HFONT font);

    void Clear();
    int Add(const std::wstring& text);
    int Selected() const;  // -1 for none
    void SetSelected(int index);
    bool DroppedDown() const;

    base::Callback<> onChange;  // the user picked another item
    void Notify(WORD code) override;
};

// Shows an off-screen picture unscaled at its top-left corner. The picture is
// made on first use, of exactly the control's size, and kept until it is
// asked for at another size of the control: it is then made anew, blank.
class Image final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Image;
    ControlKind Kind() const override { return kKind; }
    Image(HWND parent, int id, const RECT& bounds);
    ~Image() override;
    Canvas& GetCanvas();
    // Registers the image's class under `name`, which every image then takes.
    static void RegisterWindowClass(HINSTANCE instance, const wchar_t* name);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static const wchar_t* className_;
    void Paint(HDC dc) const;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace ui
