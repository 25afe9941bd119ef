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

namespace ui {

enum class DlgType { Information, Confirmation };
enum class DlgButton { Ok, Abort, Yes, No };

// Returns when the box is closed, however that happens; the program never asks how.
void MessageDlg(const wchar_t* text, std::initializer_list<DlgButton> buttons);

// The button that closed the box; none when it was closed another way (the
// close box, or Esc where there is no cancel button).
std::optional<DlgButton> MessageDlg(const wchar_t* text, DlgType type, std::initializer_list<DlgButton> buttons);

}  // namespace ui
