// The program's one typeface. The windows are laid out for "ＭＳ Ｐゴシック", a
// proportional Japanese face; where that face is missing or the system maps the
// name to a fixed-width stand-in (Wine does), a proportional Japanese face of
// about the same metrics takes its place so that no text overruns its window.
#pragma once

#include <string>

#include "ui/gdi.h"

namespace ui {

// The windows' character height at 96 dpi.
constexpr int kFormFontHeight = -12;

// The face chosen once per run.
const std::wstring& UiFaceName();

// The UI face with Shift-JIS glyphs, `height` pixels of the screen: a negative
// height is the character height (the forms'), a positive one the cell height
// (the banner's).
UniqueFont CreateUiFont(int height);

}  // namespace ui
