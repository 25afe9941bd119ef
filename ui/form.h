// A top-level window built from its layout table (ui/layout.h), with the
// showing, modal showing and closing that the program's windows rely on:
// - Show runs the show handler first, before anything is on screen;
// - ShowModal disables the program's other windows and runs a nested message
//   loop that ends only between messages: a close requested inside a handler
//   takes effect when that handler has returned;
// - closing the main form ends the application's loop;
// - the form lays itself out at its window's DPI, and again on WM_DPICHANGED,
//   when the window moves to a monitor of another DPI: font, controls and
//   client size anew, in the rectangle the system suggests.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/callback.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/error_box.h"
#include "ui/gdi.h"
#include "ui/layout.h"
#include "ui/scale.h"

namespace ui {

class Form {
public:
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND Handle() const { return hwnd_.get(); }
    // Outer size, frame and title bar included.
    int Width() const;
    int Height() const;
    // Centred on the primary screen by its outer size; a form wider or taller
    // than the screen gets a negative left or top.
    void CentreOnScreen();
    // The window's scale: its DPI / 96.
    const Scale& DpiScale() const { return scale_; }

    void Show();
    void ShowModal();
    void Close();

    // The form whose window is `hwnd` or holds it; null for foreign windows.
    static Form* FromWindow(HWND hwnd);
    // Registers the frame's class under `name`, which every form then takes.
    static void RegisterWindowClass(HINSTANCE instance, const wchar_t* name);

protected:
    Form() = default;

    template <class F>
    void Build(F& self, const FormDef<F>& def);

    // The pieces Build puts together, for forms laid out at run time. The
    // window starts in the screen's corner, hidden, until it centres itself.
    // Each control comes with its ID (ui/layout.h: kFirstControlId).
    void CreateFrame(const wchar_t* caption, Border border);
    // The client size and a control's place in a layout's lengths (pixels at
    // 96 dpi), kept: LayOut scales them.
    void KeepClientSize(int width, int height) { clientSize_ = {width, height}; }
    void KeepPlace(Control* control, const RECT& bounds) { control->layoutBounds = bounds; }
    // Lays the form out at DpiScale, now and again at every change of DPI:
    // the kept client size and places, then OnLayOut.
    void LayOut();
    // What the form lays out (and paints) itself, at DpiScale.
    virtual void OnLayOut() {}
    // In pixels of the window. The frame is made around the client area: a
    // thicker frame makes the window larger, never the client area smaller.
    void SetClientSize(int width, int height);
    Button* AddButton(int id, const RECT& bounds, const wchar_t* caption, int tabOrder, base::Callback<> onClick);
    Label* AddLabel(int id, int left, int top, const wchar_t* caption, int wrapWidth = 0);
    Image* AddImage(int id, const RECT& bounds);
    Edit* AddEdit(int id, const RECT& bounds, const wchar_t* text, int tabOrder);
    ListBox* AddListBox(int id, const RECT& bounds, int tabOrder, ListBox::DrawFn onDrawItem = nullptr);
    ComboBox* AddComboBox(int id, const RECT& bounds, int tabOrder);
    HFONT Font() const { return font_.get(); }

    // Enter clicks the active button: the focused one, drawn with the
    // default-button frame, as Space clicks it; while no button has the focus,
    // the button marked here (none on the program's windows) is the active
    // one and is drawn so. A list that opens its items (ListBox::onOpen) takes
    // Enter itself: while it has the focus no button is the active one.
    void SetDefaultButton(Button* button);
    // The button Esc clicks, as in a message box.
    Button* cancelButton_ = nullptr;
    // False: Enter clicks nothing here, and no button is drawn as the active one.
    bool enterClicks_ = true;
    // The control that has the focus when the form is first shown; without
    // one, the default button or the first in tab order.
    Control* activeControl_ = nullptr;

private:
    friend class Application;

    void Hide();
    void KeepInTaskbar();
    RECT OuterRect() const;
    template <class C>
    C* Adopt(std::unique_ptr<C> control);
    void InTabOrder(Control* control);
    Control* Owning(HWND hwnd) const;
    void FocusFirst();
    void SelectNext(bool forward);
    Button* ActiveButton(Control* focused) const;
    void ShowAsActive(const Button* active);
    void FocusChanged(Control* control, bool gained);
    bool DialogKey(const MSG& msg);
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static const wchar_t* className_;

    UniqueWindow hwnd_;
    Scale scale_{kLayoutDpi};
    UniqueFont font_;
    SIZE clientSize_{};
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> tabOrder_;
    base::Callback<> onShow_;
    base::Callback<> onColoursChange_;
    Button* defaultButton_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool modal_ = false;
    bool closeRequested_ = false;
};

template <class C>
C* Form::Adopt(std::unique_ptr<C> control) {
    C* raw = control.get();
    controls_.push_back(std::move(control));
    return raw;
}

template <class F>
void Form::Build(F& self, const FormDef<F>& def) {
    CreateFrame(def.caption, def.border);
    KeepClientSize(def.width, def.height);
    for (const ControlDef<F>& c : def.controls) {
        Control* control = nullptr;
        std::visit(
            [&](auto member) {
                using Kind = std::remove_pointer_t<std::remove_reference_t<decltype(self.*member)>>;
                if constexpr (std::is_same_v<Kind, Button>) {
                    base::Callback<> click;
                    if (c.onClick) click = [&self, h = c.onClick] { (self.*h)(); };
                    control = self.*member = AddButton(c.id, RECT{}, c.caption, c.tabOrder, std::move(click));
                } else if constexpr (std::is_same_v<Kind, Label>) {
                    control = self.*member = AddLabel(c.id, 0, 0, c.caption);
                } else {
                    control = self.*member = AddImage(c.id, RECT{});
                }
            },
            c.member);
        KeepPlace(control, RECT{c.left, c.top, c.left + c.width, c.top + c.height});
    }
    LayOut();
    if (def.onShow) onShow_ = [&self, h = def.onShow] { (self.*h)(); };
    if (def.onColoursChange) onColoursChange_ = [&self, h = def.onColoursChange] { (self.*h)(); };
    // The create handler runs inside construction; what it throws is shown
    // and construction completes.
    if (def.onCreate) RunGuarded([&self, h = def.onCreate] { (self.*h)(); });
}

// The primary screen in pixels.
int ScreenWidth();
int ScreenHeight();

}  // namespace ui
