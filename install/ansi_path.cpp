#include "install/ansi_path.h"

#include <windows.h>

#include <string>

namespace install {

bool HasAnsiSpelling(std::wstring_view path) {
    if (path.empty()) return true;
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
