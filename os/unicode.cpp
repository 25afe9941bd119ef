#include "os/unicode.h"

#include "base/utf.h"

namespace os {

std::wstring Widen(std::string_view utf8) { return base::Utf8ToUtf16<wchar_t>(utf8); }
std::string Narrow(std::wstring_view utf16) { return base::Utf16ToUtf8<wchar_t>(utf16); }

}  // namespace os
