// UTF-8 <-> UTF-16 for the texts a PE image stores, without the Windows API.
#pragma once

#include <string>

namespace pe {

// Throws base::Exception naming `what` for a text that is not valid UTF-8.
std::u16string Utf8ToUtf16(const std::string& text, const std::string& what);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace pe
