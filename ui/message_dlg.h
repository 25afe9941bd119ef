// The program's own messages: a modal box, centred on the screen, with the
// icon of its kind, the text wrapped at half the screen's width and the
// buttons centred below it. An information box is captioned "情報", a
// confirmation "確認". Enter clicks the focused button; the focus starts on
// the default button, OK if present, else Yes. The cancel button (Esc) is No
// if present, else OK. A box with only "中止(&A)" has neither, and there
// Enter and Esc do nothing.
#pragma once

#include <initializer_list>
#include <optional>

#include "ui/layout.h"

namespace ui {

enum class DlgType { Information, Confirmation };
enum class DlgButton { Ok, Abort, Yes, No };

// What a box is made of, for the box and its tests: the two captions, and each
// control's ID (ui/layout.h) and each button's caption.
inline constexpr const wchar_t* kInformationCaption = L"情報";
inline constexpr const wchar_t* kConfirmationCaption = L"確認";
inline constexpr int kDlgIconId = 100;
inline constexpr int kDlgTextId = 101;
struct DlgButtonDef {
    DlgButton button;
    int id;
    const wchar_t* caption;
};
inline constexpr DlgButtonDef kDlgButtons[] = {
    {DlgButton::Ok, 102, L"OK"},
    {DlgButton::Abort, 103, L"中止(&A)"},
    {DlgButton::Yes, 104, L"はい(&Y)"},
    {DlgButton::No, 105, L"いいえ(&N)"},
};
constexpr const DlgButtonDef& DefOf(DlgButton button) {
    for (const DlgButtonDef& def : kDlgButtons) {
        if (def.button == button) return def;
    }
    return kDlgButtons[0];  // every button has its row
}

// Returns when the box is closed, however that happens; the program never asks how.
void MessageDlg(const wchar_t* text, std::initializer_list<DlgButton> buttons);

// The button that closed the box; none when it was closed another way (the
// close box, or Esc where there is no cancel button).
std::optional<DlgButton> MessageDlg(const wchar_t* text, DlgType type, std::initializer_list<DlgButton> buttons);

}  // namespace ui
