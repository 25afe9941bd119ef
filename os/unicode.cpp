/*
 * Converts between UTF-8 and UTF-16 through base/utf.h and fills message templates.
 */
#include "os/unicode.h"

#include "base/utf.h"

namespace os {

std::wstring Widen(std::string_view utf8) { return base::Utf8ToUtf16<wchar_t>(utf8); }
std::string Narrow(std::wstring_view utf16) { return base::Utf16ToUtf8<wchar_t>(utf16); }

std::string FillPlaceholder(std::string_view utf8Pattern, std::wstring_view utf16) {
    std::string text(utf8Pattern);
    const auto at = text.find("%s");
    // Only the first "%s" is replaced: "open %s" with L"a.txt" gives "open a.txt". A template
    // without one comes back unchanged.
    if (at != std::string::npos) text.replace(at, 2, Narrow(utf16));
    return text;
}

}  // namespace os
