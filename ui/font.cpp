#include "ui/font.h"

#include <windows.h>

namespace ui {
namespace {

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FamilyInstalled(HDC dc, const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

UniqueFont MakeFont(const wchar_t* face, int height) {
    return UniqueFont(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

// A face serves when the mapper gives a proportional font with Japanese glyphs
// for it: a "P" face rendered fixed-width would overrun the layouts.
bool Serves(HDC dc, const wchar_t* face) {
    if (!FamilyInstalled(dc, face)) return false;
    const UniqueFont font = MakeFont(face, kFormFontHeight);
    const SelectObjectScope select(dc, font.get());
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) return false;
    const bool proportional = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;  // the bit means variable pitch
    return proportional && tm.tmCharSet == SHIFTJIS_CHARSET;
}

std::wstring ChooseFace() {
    static const wchar_t* const candidates[] = {
        L"ＭＳ Ｐゴシック", L"MS PGothic", L"IPAPGothic", L"MS UI Gothic", L"Meiryo UI", L"Yu Gothic UI",
    };
    const WindowDc screen(nullptr);
    for (const wchar_t* face : candidates) {
        if (Serves(screen.get(), face)) return face;
    }
    return candidates[0];  // let the font mapper do what it can
}

}  // namespace

const std::wstring& UiFaceName() {
    static const std::wstring face = ChooseFace();
    return face;
}

UniqueFont CreateUiFont(int height) { return MakeFont(UiFaceName().c_str(), height); }

}  // namespace ui
