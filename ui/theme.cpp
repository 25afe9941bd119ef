#include "ui/theme.h"

namespace ui {

// A system that cannot answer (SPI_GETHIGHCONTRAST failing) has no high
// contrast to follow.
Theme SystemTheme() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                    (contrast.dwFlags & HCF_HIGHCONTRASTON);
    return {on, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
}

}  // namespace ui
