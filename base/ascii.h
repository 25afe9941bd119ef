// ASCII letters upper-cased and nothing else, whatever the locale: how the
// marker file's name and drive letters compare.
#pragma once

namespace base {

constexpr wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c; }

}  // namespace base
