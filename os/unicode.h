// The program keeps its texts in UTF-8 (sources, exception messages) and talks
// to Windows in UTF-16 through the W functions, so nothing depends on the ANSI
// code page. The conversion is base/utf.h's, with its substituting policy.
#pragma once

#include <string>
#include <string_view>

namespace os {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A message template of the program (UTF-8) with its first "%s" replaced by
// `utf16` in UTF-8: the message of an exception that names a file, a resource
// or a registry value. The templates are fixed texts with exactly one
// placeholder, so no general formatter is needed. One function out of line
// rather than a conversion and a replacement at every throw: SETUP.EXE's size
// counts.
std::string FillPlaceholder(std::string_view utf8Pattern, std::wstring_view utf16);

}  // namespace os
