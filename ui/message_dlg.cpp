#include "ui/message_dlg.h"

#include <algorithm>
#include <iterator>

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
    MessageDialog(const wchar_t* text, DlgType type, std::initializer_list<DlgButton> buttons)
        : icon_(LoadIconW(nullptr, type == DlgType::Confirmation ? IDI_QUESTION : IDI_INFORMATION)) {
        CreateFrame(type == DlgType::Confirmation ? kConfirmationCaption : kInformationCaption, Border::Dialog);
        iconImage_ = AddImage(kDlgIconId, RECT{});
        label_ = AddLabel(kDlgTextId, 0, 0, text, ScreenWidth() / 2);

        const DlgButton defaultKind = Has(buttons, DlgButton::Ok) ? DlgButton::Ok : DlgButton::Yes;
        const DlgButton cancelKind = Has(buttons, DlgButton::No) ? DlgButton::No : DlgButton::Ok;
        // A box without a default button (only "中止(&A)") takes no Enter
        // at all, not even on its focused button.
        enterClicks_ = Has(buttons, defaultKind);
        int order = 0;
        for (DlgButton b : buttons) {
            const DlgButtonDef& def = DefOf(b);
            Button* button = AddButton(def.id, RECT{}, def.caption, order++, [this, b] {
                result_ = b;
                Close();
            });
            if (b == defaultKind) SetDefaultButton(button);
            if (b == cancelKind) cancelButton_ = button;
            buttons_[buttonCount_++] = button;
        }
        LayOut();
        CentreOnScreen();
    }

    std::optional<DlgButton> result_;

private:
    // In dialog units of the box's font, and the icon at the window's scale.
    void OnLayOut() override {
        const DialogUnits du = UnitsOf(Font());
        // The system gives the size of its icons at the system's DPI.
        const int iconSize = MulDiv(GetSystemMetrics(SM_CXICON), DpiScale().Dpi(), ScaleOf(nullptr).Dpi());
        const int margin = du.X(8), top = du.Y(8), gap = du.X(10);
        const int buttonWidth = du.X(50), buttonHeight = du.Y(14), buttonGap = du.X(4);

        iconImage_->Place(RECT{margin, top, margin + iconSize, top + iconSize});
        Canvas& canvas = iconImage_->GetCanvas();
        canvas.SetBrushColor(GetSysColor(COLOR_BTNFACE));
        canvas.FillRect(0, 0, iconSize, iconSize);
        DrawIconEx(canvas.Dc(), 0, 0, icon_, iconSize, iconSize, 0, nullptr, DI_NORMAL);

        const int textLeft = margin + iconSize + gap;
        label_->Place(RECT{textLeft, top, textLeft, top});
        const RECT textRect = label_->Bounds();

        const int count = buttonCount_;
        const int rowWidth = count * buttonWidth + (count - 1) * buttonGap;
        const int clientWidth = std::max(static_cast<int>(textRect.right), margin + rowWidth) + margin;
        const int buttonTop = std::max(top + iconSize, static_cast<int>(textRect.bottom)) + du.Y(10);
        int x = (clientWidth - rowWidth) / 2;
        for (int i = 0; i < buttonCount_; ++i) {
            buttons_[i]->Place(RECT{x, buttonTop, x + buttonWidth, buttonTop + buttonHeight});
            x += buttonWidth + buttonGap;
        }
        SetClientSize(clientWidth, buttonTop + buttonHeight + top);
    }

    HICON icon_;  // the system's shared icon: never destroyed
    Image* iconImage_ = nullptr;
    Label* label_ = nullptr;
    Button* buttons_[std::size(kDlgButtons)] = {};  // one of each DlgButton at most
    int buttonCount_ = 0;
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
