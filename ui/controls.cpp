/*
 * Wraps the system's standard child controls, plus an image window of the program's own class, as
 * Control objects. Each constructor makes its window through CreateChild, which throws rather than
 * return a null handle, then sets the font. Most methods are single window messages. The form
 * passes WM_COMMAND codes to Notify, which runs the owner's callback. Buttons and images keep a
 * value in the window's user data that their static window procedures read: the button keeps its
 * class's procedure, and the image keeps a pointer to its object. Image::RegisterWindowClass must
 * run before the first Image is made.
 */
#include "ui/controls.h"

#include "ui/window_error.h"

namespace ui {
namespace {

HWND CreateChild(const wchar_t* cls, DWORD style, HWND parent, int id, const RECT& r, const wchar_t* text,
                 DWORD exStyle = 0) {
    // WS_CHILD and WS_VISIBLE are always added. The id goes in the menu slot, which holds a child
    // window's id, so GetDlgCtrlID and the form's WM_COMMAND see it.
    HWND hwnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw ECreateWindowError(GetLastError());
    return hwnd;
}

// The button class reports focus changes only with BS_NOTIFY, which also
// turns the second click of a double click into BN_DOUBLECLICKED instead of a
// click. So the button is subclassed instead, and reports them itself; the
// class's own procedure is kept in the window's user data.
LRESULT CALLBACK FocusReportingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The Button constructor stores this before it installs the procedure, so it is already set on
    // the first message.
    const auto classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The class procedure runs first, so the button has already taken or lost the focus before its
    // form hears of it.
    const LRESULT result = CallWindowProcW(classProc, hwnd, msg, wp, lp);
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
        const WORD code = msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS;
        // Built as BS_NOTIFY would build it: the id in the low word, the code in the high word and
        // the button as lParam, so the form handles it like any other WM_COMMAND.
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
    }
    return result;
}

}  // namespace

void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

// The label has a window of its own but draws nothing of the form: repaint
// the form's invalid parts and every child's, the label's included.
void Control::Update() const { RedrawWindow(GetParent(hwnd_), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

std::wstring Control::Caption() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    // One extra character for the terminator. The string is then cut to what GetWindowTextW really
    // copied, which can be less than the reported length; a failure copies 0 and gives an empty
    // string.
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Control::SetCaption(const wchar_t* text) { SetWindowTextW(hwnd_, text); }

RECT Control::Bounds() const {
    RECT r;
    GetWindowRect(hwnd_, &r);
    // GetWindowRect gives screen coordinates. The RECT is mapped as its two corner points into the
    // parent's client area, so Place(Bounds()) leaves the control where it is.
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Control::Place(const RECT& bounds) {
    SetWindowPos(hwnd_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A plain push button; its form decides which button is drawn as the default.
Button::Button(HWND parent, int id, const RECT& bounds, const wchar_t* caption, HFONT font)
    : Control(CreateChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, parent, id, bounds, caption)) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The order matters: the class procedure goes into the user data before FocusReportingProc
    // replaces it, because that procedure reads it on every message.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, GetWindowLongPtrW(hwnd_, GWLP_WNDPROC));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FocusReportingProc));
}

void Button::SetDefault(bool isDefault) {
    // BM_SETSTYLE with TRUE redraws the button, so an unchanged state is skipped.
    if (IsDefault() == isDefault) return;
    SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The style also holds WS_TABSTOP and the window bits; BS_TYPEMASK keeps only the button type.
bool Button::IsDefault() const { return (GetWindowLongPtrW(hwnd_, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void Button::Notify(WORD code) {
    if (code == BN_CLICKED && onClick) onClick();
}

Label::Label(HWND parent, int id, int left, int top, const wchar_t* caption, HFONT font, int wrapWidth)
    : Control(CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, parent, id, RECT{left, top, left, top}, caption)),
      wrapWidth_(wrapWidth) {
    // The font must be set before FitToText, which measures with the font that WM_GETFONT returns.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    FitToText();
}

void Label::SetCaption(const wchar_t* text) {
    Control::SetCaption(text);
    FitToText();
}

void Label::Place(const RECT& bounds) {
    // SWP_NOSIZE takes only the corner; FitToText then gives the size.
    SetWindowPos(hwnd_, nullptr, bounds.left, bounds.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitToText();
}

void Label::SetFocusControl(Control* target) {
    focusControl_ = target;
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    // Without SS_NOPREFIX the control hides "&" and underlines the next letter. The text's width
    // changes with it, so the label is measured again.
    style = target ? (style & ~SS_NOPREFIX) : (style | SS_NOPREFIX);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    FitToText();
    // Screen readers name a list by the label before it; some (Wine 8's
    // oleacc) by its window text alone, which a list box never shows.
    if (ListBox* list = As<ListBox>(target)) list->SetCaption(Caption().c_str());
}

void Label::FitToText() {
    const std::wstring text = Caption();
    const WindowDc dc(hwnd_);
    const SelectObjectScope select(dc.get(), reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    // The static control draws with DrawText, so measure with it too; an
    // empty label keeps the height of one line.
    RECT r{0, 0, wrapWidth_, 0};
    // With DT_CALCRECT, DrawTextW only measures. With wrapping, r.right stays at most the wrap
    // width and r.bottom grows line by line. Single-line, from {0,0,0,0}, r.right becomes the
    // text's width.
    const UINT wrap = wrapWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    // Prefix handling follows the style set in SetFocusControl, so the measured text matches the
    // drawn one.
    const UINT prefix = focusControl_ ? 0 : DT_NOPREFIX;
    DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | prefix | DT_EXPANDTABS | wrap);
    // The space gives one line's height; an empty label is then made 0 wide.
    if (text.empty()) r.right = 0;
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // TRUE erases the old text, which may reach beyond the new size.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

Edit::Edit(HWND parent, int id, const RECT& bounds, const wchar_t* text, HFONT font)
    : Control(CreateChild(L"EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, parent, id, bounds, text, WS_EX_CLIENTEDGE)) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// From 0 to -1 selects the whole text.
void Edit::SelectAll() { SendMessageW(hwnd_, EM_SETSEL, 0, -1); }

void Edit::FocusByKey() {
    SetFocus(hwnd_);
    SelectAll();
}

// LBS_NOTIFY is what brings LBN_DBLCLK to Notify. LBS_HASSTRINGS keeps the text of owner-drawn
// items for ItemText. LBS_NOINTEGRALHEIGHT keeps the given height instead of rounding it to whole
// items.
ListBox::ListBox(HWND parent, int id, const RECT& bounds, HFONT font, DrawFn onDrawItem)
    : Control(CreateChild(L"LISTBOX",
                          LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP |
                              (onDrawItem ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0),
                          parent, id, bounds, L"", WS_EX_CLIENTEDGE)),
      onDrawItem_(std::move(onDrawItem)) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void ListBox::Clear() { SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0); }

int ListBox::Add(const std::wstring& text, LPARAM data) {
    const auto index = static_cast<int>(SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // LB_ADDSTRING gives a negative error code on failure; the data is stored only at a real
    // index. Without LBS_SORT the item is added at the end.
    if (index >= 0) SendMessageW(hwnd_, LB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

int ListBox::Selected() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)); }

void ListBox::SetSelected(int index) { SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

std::wstring ListBox::ItemText(int index) const {
    const auto length = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // A negative length (LB_ERR, an index out of range) gives an empty string.
    if (length < 0) return {};
    // LB_GETTEXT writes a terminator after the length's characters, hence the extra one, which is
    // cut off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

LPARAM ListBox::ItemData(int index) const {
    return static_cast<LPARAM>(SendMessageW(hwnd_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void ListBox::Notify(WORD code) {
    if (code == LBN_DBLCLK && onOpen) onOpen();
}

bool ListBox::DrawItem(const DRAWITEMSTRUCT& item) {
    // False tells the form that this list draws no items.
    if (!onDrawItem_) return false;
    onDrawItem_(item);
    return true;
}

ComboBox::ComboBox(HWND parent, int id, const RECT& bounds, HFONT font)
    : Control(CreateChild(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, parent, id, bounds, L"")) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void ComboBox::Clear() { SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0); }

int ComboBox::Add(const std::wstring& text) {
    return static_cast<int>(SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int ComboBox::Selected() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }

void ComboBox::SetSelected(int index) { SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

bool ComboBox::DroppedDown() const { return SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0) != 0; }

void ComboBox::Notify(WORD code) {
    if (code == CBN_SELCHANGE && onChange) onChange();
}

void RegisterClassOfOurs(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon, HBRUSH background) {
    // Zero-initialised, so the class has no class styles and no extra bytes. With a null
    // background the window paints its own background.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc)) throw ECreateWindowError(GetLastError());
}

const wchar_t* Image::className_ = nullptr;

void Image::RegisterWindowClass(HINSTANCE instance, const wchar_t* name) {
    // Only the pointer is kept, so the name must outlive every image. The constructor creates its
    // window under it.
    className_ = name;
    RegisterClassOfOurs(instance, className_, WndProc);
}

Image::Image(HWND parent, int id, const RECT& bounds) : Control(CreateChild(className_, 0, parent, id, bounds, L"")) {
    // Until this line the user data is 0, so a WM_PAINT before it paints nothing from the object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Its form destroys the window first; should it outlive the control, it must
// not paint from a control that is gone.
Image::~Image() {
    if (IsWindow(hwnd_)) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

Canvas& Image::GetCanvas() {
    RECT r;
    GetClientRect(hwnd_, &r);
    // GetClientRect gives left and top 0, so right and bottom are the size. A control resized from
    // 200×100 to 300×150 gets a new, blank 300×150 canvas, and the old picture is dropped.
    if (!canvas_ || canvas_->Width() != r.right || canvas_->Height() != r.bottom) {
        canvas_ = std::make_unique<Canvas>(r.right, r.bottom);
    }
    // FALSE: no erase, since the blit covers the canvas's area.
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
    // Returning 1 reports the background as erased, so nothing is painted between erase and blit.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The pointer is null before the constructor sets it and after the destructor clears it.
        // BeginPaint and EndPaint still run, which validates the region so WM_PAINT is not sent
        // again.
        if (const auto* self = reinterpret_cast<const Image*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui
