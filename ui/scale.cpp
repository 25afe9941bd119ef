#include "ui/scale.h"

#include "ui/gdi.h"

namespace ui {

const Scale& ScreenScale() {
    static const Scale scale = [] {
        const WindowDc screen(nullptr);
        const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
        return Scale(dpi > 0 ? dpi : kLayoutDpi);
    }();
    return scale;
}

}  // namespace ui
