#include "ui/message_dlg.h"

#include <algorithm>
#include <vector>

#include "ui/form.h"

namespace ui {
namespace {

bool Has(std::initializer_list<DlgButton> buttons, DlgButton b) {
    return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

// Dialog units of the box's font: a quarter of the average character width
// across, an eighth of the character height down.
struct DialogUnits {
    int baseX, baseY;
    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
};

DialogUnits UnitsOf(HFONT font) {
    const WindowDc dc(nullptr);
    const SelectObjectScope select(dc.get(), font);
    static const wchar_t sample[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), sample, 52, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    return {(size.cx / 26 + 1) / 2, tm.tmHeight};
}

class MessageDialog final : public Form {
public:
    MessageDialog(const wchar_t* text, DlgType type, std::initializer_list<DlgButton> buttons) {
        const bool confirm = type == DlgType::Confirmation;
        CreateFrame(confirm ? kConfirmationCaption : kInformationCaption, Border::Dialog, 100, 100);
        const DialogUnits du = UnitsOf(Font());
        const int margin = du.X(8), top = du.Y(8), gap = du.X(10), iconSize = GetSystemMetrics(SM_CXICON);
        const int buttonWidth = du.X(50), buttonHeight = du.Y(14), buttonGap = du.X(4);

        Image* icon = AddImage(kDlgIconId, RECT{margin, top, margin + iconSize, top + iconSize});
        Canvas& canvas = icon->GetCanvas();
        canvas.SetBrushColor(GetSysColor(COLOR_BTNFACE));
        canvas.FillRect(0, 0, iconSize, iconSize);
        DrawIconEx(canvas.Dc(), 0, 0, LoadIconW(nullptr, confirm ? IDI_QUESTION : IDI_INFORMATION), iconSize, iconSize,
                   0, nullptr, DI_NORMAL);

        const int textLeft = margin + iconSize + gap;
        Label* label = AddLabel(kDlgTextId, textLeft, top, text, ScreenWidth() / 2);
        const RECT textRect = label->Bounds();

        const int count = static_cast<int>(buttons.size());
        const int rowWidth = count * buttonWidth + (count - 1) * buttonGap;
        const int clientWidth = std::max(static_cast<int>(textRect.right), margin + rowWidth) + margin;
        const int buttonTop = std::max(top + iconSize, static_cast<int>(textRect.bottom)) + du.Y(10);
        const int clientHeight = buttonTop + buttonHeight + top;

        const DlgButton defaultKind = Has(buttons, DlgButton::Ok) ? DlgButton::Ok : DlgButton::Yes;
        const DlgButton cancelKind = Has(buttons, DlgButton::No) ? DlgButton::No : DlgButton::Ok;
        // A box without a default button (only "中止(&A)") takes no Enter
        // at all, not even on its focused button.
        enterClicks_ = Has(buttons, defaultKind);
        int x = (clientWidth - rowWidth) / 2;
        int order = 0;
        for (DlgButton b : buttons) {
            const DlgButtonDef& def = DefOf(b);
            Button* button = AddButton(def.id, RECT{x, buttonTop, x + buttonWidth, buttonTop + buttonHeight},
                                       def.caption, order++, [this, b] {
                                           result_ = b;
                                           Close();
                                       });
            if (b == defaultKind) SetDefaultButton(button);
            if (b == cancelKind) cancelButton_ = button;
            x += buttonWidth + buttonGap;
        }

        RECT outer{0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
        const int width = outer.right - outer.left, height = outer.bottom - outer.top;
        SetWindowPos(Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CentreOnScreen();
    }

    std::optional<DlgButton> result_;
};

}  // namespace

void MessageDlg(const wchar_t* text, std::initializer_list<DlgButton> buttons) {
    MessageDlg(text, DlgType::Information, buttons);
}

std::optional<DlgButton> MessageDlg(const wchar_t* text, DlgType type, std::initializer_list<DlgButton> buttons) {
    MessageDialog dialog(text, type, buttons);
    dialog.ShowModal();
    return dialog.result_;
}

}  // namespace ui
