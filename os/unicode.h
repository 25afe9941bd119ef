// The program keeps its texts in UTF-8 (sources, exception messages) and talks
// to Windows in UTF-16 through the W functions, so nothing depends on the ANSI
// code page. The conversion is base/utf.h's, with its substituting policy.
#pragma once

#include <string>
#include <string_view>

namespace os {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace os
