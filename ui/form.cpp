#include "ui/form.h"

#include <algorithm>

#include "ui/disabled_windows.h"
#include "ui/font.h"
#include "ui/window_error.h"

namespace ui {
namespace {

struct FrameStyle {
    DWORD style, exStyle;
};

FrameStyle StyleOf(Border border) {
    if (border == Border::Dialog) {
        return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE};
    }
    return {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_WINDOWEDGE};
}

wchar_t UpperChar(wchar_t c) {
    wchar_t s[2] = {c, 0};
    CharUpperW(s);
    return s[0];
}

}  // namespace

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Destroying the window sends messages (WM_DESTROY, focus and activation
// changes, notifications of the controls): they must not reach this object,
// whose derived part is already gone, so the window stops leading to it first.
// And it goes while the controls and the font are still alive.
Form::~Form() {
    if (!hwnd_) return;
    SetWindowLongPtrW(hwnd_.get(), GWLP_USERDATA, 0);
    hwnd_.reset();
}

const wchar_t* Form::className_ = nullptr;

void Form::RegisterWindowClass(HINSTANCE instance, const wchar_t* name) {
    className_ = name;
    RegisterClassOfOurs(instance, className_, StaticWndProc, LoadIconW(nullptr, IDI_APPLICATION),
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

void Form::CreateFrame(const wchar_t* caption, Border border) {
    const FrameStyle fs = StyleOf(border);
    // The frame alone; the layout gives the client area its size, at the
    // window's DPI, which only the window can tell.
    RECT outer{0, 0, 0, 0};
    AdjustWindowRectEx(&outer, fs.style, FALSE, fs.exStyle);
    // Dialogs stay above the modal form that is showing, or else the main
    // form, which is created first: the taskbar button of the one that owns
    // them brings them to the front.
    HWND owner = nullptr;
    if (border == Border::Dialog) {
        if (Form* modal = App().ModalForm()) {
            owner = modal->Handle();
        } else if (App().MainForm()) {
            owner = App().MainForm()->Handle();
        }
    }
    HWND hwnd = CreateWindowExW(fs.exStyle, className_, caption, fs.style, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd) throw ECreateWindowError(GetLastError());
    hwnd_.reset(hwnd);
    scale_ = ScaleOf(hwnd);
    font_ = CreateUiFont(scale_(kFormFontHeight));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void Form::LayOut() {
    if (clientSize_.cx > 0) SetClientSize(scale_(clientSize_.cx), scale_(clientSize_.cy));
    for (const auto& c : controls_) {
        if (c->layoutBounds.left >= 0) c->Place(scale_(c->layoutBounds));
    }
    OnLayOut();
}

// The frame as the window has it: at a DPI other than the system's, the
// system's own computation of a frame (AdjustWindowRectEx) is of another.
void Form::SetClientSize(int width, int height) {
    RECT client{};
    GetClientRect(hwnd_.get(), &client);
    const RECT outer = OuterRect();
    SetWindowPos(hwnd_.get(), nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                 height + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::InTabOrder(Control* control) {
    if (control->tabOrder < 0) return;
    tabOrder_.insert(std::upper_bound(tabOrder_.begin(), tabOrder_.end(), control,
                                      [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; }),
                     control);
}

Button* Form::AddButton(int id, const RECT& bounds, const wchar_t* caption, int tabOrder, base::Callback<> onClick) {
    auto button = std::make_unique<Button>(hwnd_.get(), id, bounds, caption, font_.get());
    button->onClick = std::move(onClick);
    button->tabOrder = tabOrder;
    Button* raw = Adopt(std::move(button));
    InTabOrder(raw);
    return raw;
}

Label* Form::AddLabel(int id, int left, int top, const wchar_t* caption, int wrapWidth) {
    return Adopt(std::make_unique<Label>(hwnd_.get(), id, left, top, caption, font_.get(), wrapWidth));
}

Image* Form::AddImage(int id, const RECT& bounds) { return Adopt(std::make_unique<Image>(hwnd_.get(), id, bounds)); }

Edit* Form::AddEdit(int id, const RECT& bounds, const wchar_t* text, int tabOrder) {
    Edit* edit = Adopt(std::make_unique<Edit>(hwnd_.get(), id, bounds, text, font_.get()));
    edit->tabOrder = tabOrder;
    InTabOrder(edit);
    return edit;
}

ListBox* Form::AddListBox(int id, const RECT& bounds, int tabOrder, ListBox::DrawFn onDrawItem) {
    ListBox* list = Adopt(std::make_unique<ListBox>(hwnd_.get(), id, bounds, font_.get(), std::move(onDrawItem)));
    list->tabOrder = tabOrder;
    InTabOrder(list);
    return list;
}

ComboBox* Form::AddComboBox(int id, const RECT& bounds, int tabOrder) {
    ComboBox* combo = Adopt(std::make_unique<ComboBox>(hwnd_.get(), id, bounds, font_.get()));
    combo->tabOrder = tabOrder;
    InTabOrder(combo);
    return combo;
}

Control* Form::Owning(HWND hwnd) const {
    for (const auto& c : controls_) {
        if (c->Handle() == hwnd) return c.get();
    }
    return nullptr;
}

RECT Form::OuterRect() const {
    RECT r{};
    GetWindowRect(hwnd_.get(), &r);
    return r;
}

int Form::Width() const {
    const RECT r = OuterRect();
    return r.right - r.left;
}

int Form::Height() const {
    const RECT r = OuterRect();
    return r.bottom - r.top;
}

void Form::CentreOnScreen() {
    SetWindowPos(hwnd_.get(), nullptr, (ScreenWidth() - Width()) / 2, (ScreenHeight() - Height()) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::Show() {
    closeRequested_ = false;
    if (onShow_) RunGuarded(onShow_);
    // A form that closed itself while being shown never comes on screen.
    if (closeRequested_) return;
    KeepInTaskbar();
    ShowWindow(hwnd_.get(), SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_.get());
    if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
    } else {
        FocusFirst();
    }
}

// Windows gives an owned window no taskbar button and no Alt+Tab entry, so a
// dialog whose owner is hidden (the install-folder dialog before the update
// window has come up) would leave the program without either: such a form
// carries the button itself. Set while the window is hidden, and so in force
// from its showing.
void Form::KeepInTaskbar() {
    const HWND owner = GetWindow(hwnd_.get(), GW_OWNER);
    const bool alone = owner && !IsWindowVisible(owner);
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd_.get(), GWL_EXSTYLE);
    exStyle = alone ? (exStyle | WS_EX_APPWINDOW) : (exStyle & ~LONG_PTR(WS_EX_APPWINDOW));
    SetWindowLongPtrW(hwnd_.get(), GWL_EXSTYLE, exStyle);
}

void Form::ShowModal() {
    HWND previous = GetActiveWindow();
    {
        const OtherWindowsDisabled others(hwnd_.get());
        modal_ = true;
        App().modal_.push_back(this);
        Show();
        while (!closeRequested_ && !App().Terminated()) App().HandleMessage();
        App().modal_.pop_back();
        modal_ = false;
        // Enable the others before hiding, so that activation returns to them.
    }
    Hide();
    if (previous && IsWindow(previous) && previous != hwnd_.get()) SetActiveWindow(previous);
}

void Form::Close() {
    closeRequested_ = true;
    if (modal_) return;  // the modal loop ends once the running handler returns
    Hide();
    if (App().MainForm() == this) App().Terminate();
}

void Form::Hide() { ShowWindow(hwnd_.get(), SW_HIDE); }

void Form::FocusFirst() {
    if (activeControl_ && activeControl_->Enabled()) {
        SetFocus(activeControl_->Handle());
        return;
    }
    if (defaultButton_ && defaultButton_->Enabled()) {
        SetFocus(defaultButton_->Handle());
        return;
    }
    for (Control* c : tabOrder_) {
        if (c->Enabled()) {
            SetFocus(c->Handle());
            return;
        }
    }
    SetFocus(hwnd_.get());
}

void Form::SelectNext(bool forward) {
    const auto n = static_cast<int>(tabOrder_.size());
    if (n == 0) return;
    const HWND focus = GetFocus();
    // From the focused control, or from before the first (after the last) one.
    int start = forward ? n - 1 : 0;
    for (int i = 0; i < n; ++i) {
        const HWND h = tabOrder_[static_cast<std::size_t>(i)]->Handle();
        if (h == focus || IsChild(h, focus)) start = i;
    }
    for (int step = 1; step <= n; ++step) {
        const int i = (start + (forward ? step : n - step)) % n;
        Control* c = tabOrder_[static_cast<std::size_t>(i)];
        if (c->Enabled()) {
            c->FocusByKey();
            return;
        }
    }
}

void Form::SetDefaultButton(Button* button) {
    defaultButton_ = button;
    ShowAsActive(ActiveButton(Owning(GetFocus())));
}

// The button that Enter clicks while `focused` has the focus.
Button* Form::ActiveButton(Control* focused) const {
    if (!enterClicks_) return nullptr;
    if (Button* button = As<Button>(focused)) return button->Enabled() ? button : nullptr;
    if (const ListBox* list = As<ListBox>(focused); list && list->onOpen) return nullptr;
    return defaultButton_ && defaultButton_->Enabled() ? defaultButton_ : nullptr;
}

void Form::ShowAsActive(const Button* active) {
    for (const auto& c : controls_) {
        if (Button* button = As<Button>(c.get())) button->SetDefault(button == active);
    }
}

// The focus moving between the form's controls moves the active button with
// it (the buttons and the lists report their focus). When the focus leaves for
// another window (the form is no longer the active one by then), the form
// keeps its look until the focus comes back.
void Form::FocusChanged(Control* control, bool gained) {
    if (gained) {
        ShowAsActive(ActiveButton(control));
    } else if (GetActiveWindow() == hwnd_.get()) {
        ShowAsActive(ActiveButton(nullptr));
    }
}

Form* Form::FromWindow(HWND hwnd) {
    if (!hwnd || !className_) return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    wchar_t cls[32];
    if (!root || !GetClassNameW(root, cls, 32) || lstrcmpW(cls, className_) != 0) return nullptr;
    return reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

// Keyboard navigation between the form's controls: Tab moves the focus in
// tab order, and so do the arrow keys between buttons (in an edit box or a
// list they are the control's own); Space clicks the focused button (the
// button does that itself) and Enter the active button, or opens the selected
// item of a list that opens its items; Backspace runs such a list's own
// handler (in an edit box it stays the edit box's); Esc clicks only a cancel
// button. Enter and Esc leave an open drop-down list to close itself.
bool Form::DialogKey(const MSG& msg) {
    if (msg.message == WM_KEYDOWN) {
        const HWND focus = GetFocus();
        Control* focused = Owning(focus);
        if (!focused && focus && GetParent(focus) != hwnd_.get()) focused = Owning(GetParent(focus));
        const bool onButton = As<Button>(focused) != nullptr;
        const auto* combo = As<ComboBox>(focused);
        ListBox* list = As<ListBox>(focused);
        switch (msg.wParam) {
            case VK_TAB: SelectNext(GetKeyState(VK_SHIFT) >= 0); return true;
            case VK_LEFT:
            case VK_UP:
                if (!onButton) return false;
                SelectNext(false);
                return true;
            case VK_RIGHT:
            case VK_DOWN:
                if (!onButton) return false;
                SelectNext(true);
                return true;
            case VK_RETURN:
                if (combo && combo->DroppedDown()) return false;
                // A held key repeats its key-down with bit 30 (the previous
                // state) set: an Enter still held from starting the program
                // or from dismissing a box clicks nothing, and opens nothing.
                if (msg.lParam & (1 << 30)) return true;
                if (list && list->onOpen) {
                    RunGuarded(list->onOpen);
                } else if (Button* button = ActiveButton(focused)) {
                    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
                }
                return true;
            case VK_BACK:
                // Repeats count: a held Backspace walks on, as in the lists
                // players know; it only moves, it confirms nothing.
                if (!list || !list->onBackspace) return false;
                RunGuarded(list->onBackspace);
                return true;
            case VK_ESCAPE:
                if (combo && combo->DroppedDown()) return false;
                if (cancelButton_ && cancelButton_->Enabled()) SendMessageW(cancelButton_->Handle(), BM_CLICK, 0, 0);
                return true;
            default: return false;
        }
    }
    if (msg.message == WM_SYSCHAR) {  // Alt + the underlined letter of a caption
        const wchar_t key = UpperChar(static_cast<wchar_t>(msg.wParam));
        for (const auto& c : controls_) {
            auto* button = As<Button>(c.get());
            auto* label = As<Label>(c.get());
            if (!(button && button->tabOrder >= 0) && !(label && label->FocusControl())) continue;
            const std::wstring caption = c->Caption();
            const auto amp = caption.find(L'&');
            if (amp == std::wstring::npos || amp + 1 >= caption.size() || UpperChar(caption[amp + 1]) != key) continue;
            if (button) {
                if (button->Enabled()) SendMessageW(button->Handle(), BM_CLICK, 0, 0);
            } else if (label->FocusControl()->Enabled()) {
                label->FocusControl()->FocusByKey();
            }
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK Form::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    // No C++ exception may unwind through user32: handlers' exceptions end here.
    try {
        return form->WndProc(hwnd, msg, wp, lp);
    } catch (...) {
        ShowCurrentException();
        return 0;
    }
}

LRESULT Form::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            // Only a control's own notification, with its window as the
            // sender: no keyboard translation passes for a click.
            if (lp != 0) {
                if (Control* c = Owning(reinterpret_cast<HWND>(lp))) {
                    const WORD code = HIWORD(wp);
                    if (As<Button>(c) && (code == BN_SETFOCUS || code == BN_KILLFOCUS)) {
                        FocusChanged(c, code == BN_SETFOCUS);
                        return 0;
                    }
                    if (As<ListBox>(c) && (code == LBN_SETFOCUS || code == LBN_KILLFOCUS)) {
                        FocusChanged(c, code == LBN_SETFOCUS);
                        return 0;
                    }
                    RunGuarded([c, code] { c->Notify(code); });
                }
            }
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (Control* c = Owning(item->hwndItem); c && c->DrawItem(*item)) return TRUE;
            break;
        }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CLOSE: Close(); return 0;
        // The system sends both when a high-contrast theme is switched on or
        // off, the first alone when the player changes a colour.
        case WM_SYSCOLORCHANGE:
            if (onColoursChange_) RunGuarded(onColoursChange_);
            break;
        case WM_SETTINGCHANGE:
            if (wp == SPI_SETHIGHCONTRAST && onColoursChange_) RunGuarded(onColoursChange_);
            break;
        case WM_DPICHANGED: {
            // The same DPI across and down, and the rectangle that keeps the
            // window where it was on the new monitor: taking it keeps the
            // window on that monitor. The new font is given to every control
            // before the old one goes; the layout then sizes the client area.
            scale_ = Scale(HIWORD(wp));
            UniqueFont font = CreateUiFont(scale_(kFormFontHeight));
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
            for (const auto& c : controls_) {
                SendMessageW(c->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
            }
            font_ = std::move(font);
            const auto* suggested = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut();
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            return 0;
        }
        case WM_ACTIVATE:
            // Keep the focused control across deactivation, like a dialog.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
            } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui
