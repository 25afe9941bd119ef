// The colours the system asks pictures to be drawn in. With a high-contrast
// theme on, a player chose them to be able to read the screen: a picture of
// ours then gives up its own colours for the window's background and text.
#pragma once

#include <windows.h>

namespace ui {

struct Theme {
    bool highContrast = false;
    COLORREF background = RGB(255, 255, 255);  // COLOR_WINDOW
    COLORREF text = RGB(0, 0, 0);              // COLOR_WINDOWTEXT
};

// The system's theme now (SPI_GETHIGHCONTRAST and the system colours); read
// again whenever the form says the colours changed.
Theme SystemTheme();

}  // namespace ui
