#include "install/ansi_path.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace install {

bool HasAnsiSpelling(std::wstring_view path) {
    // Every ANSI code page spells ASCII as itself. Most names are ASCII, and
    // asking the system costs the search more than listing the folder does
    // for a long name under Wine.
    if (std::all_of(path.begin(), path.end(), [](wchar_t c) { return c < 0x80; })) return true;
    const int length = static_cast<int>(path.size());
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) {
        // UTF-8 as the ANSI code page spells every character; only a lone
        // surrogate has no spelling. The used-default flag is not allowed here.
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path.data(), length, nullptr, 0, nullptr, nullptr) >
               0;
    }
    const int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, path.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string ansi(static_cast<std::size_t>(size), '\0');
    BOOL usedDefault = FALSE;
    return WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, path.data(), length, ansi.data(), size, nullptr,
                               &usedDefault) == size &&
           !usedDefault;
}

}  // namespace install
