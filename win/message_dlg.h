// The program's own messages: a modal information box, centred on the screen,
// captioned "情報", with the information icon, the text wrapped at half the
// screen's width and the buttons centred below it. OK is the default and the
// cancel button when present (Enter and Esc close the box); a box with only
// "中止(&A)" has neither.
#pragma once

#include <initializer_list>
#include <string>

namespace win {

enum class DlgButton { Ok, Abort };

// Returns when the box is closed, however that happens; the program never asks how.
void MessageDlg(const std::wstring& text, std::initializer_list<DlgButton> buttons);

}  // namespace win
