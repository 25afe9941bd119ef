// The update window's banner: six lines that say what the program does, what
// the start button does and what becomes of the save data. Painted as white
// text on a blue gradient, or in the system's colours when a high-contrast
// theme is on; its text is also the banner's window text, which screen
// readers read.
#pragma once

#include <string>

#include "ui/canvas.h"
#include "ui/scale.h"
#include "ui/theme.h"

namespace shell {

// The six lines, joined by line breaks, in reading order.
std::wstring BannerText();

// The whole banner on `canvas` (512 x 193 at 96 dpi, times `scale`): the
// lines at their places in the font 16 x `scale` high, on the gradient, or
// on the theme's background in its text colour.
void PaintBanner(ui::Canvas& canvas, const ui::Scale& scale, const ui::Theme& theme);

}  // namespace shell
