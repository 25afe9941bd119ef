// The "ask the size, allocate, call again" pattern of the W functions that
// fill a caller's buffer with a string (GetFullPathNameW, GetCurrentDirectoryW,
// GetModuleFileNameW, ...), written once.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace os {

// Calls `fill(buffer, capacity)` until the string fits: `fill` returns its
// length without the terminator when it fits, and otherwise the capacity it
// needs, or (GetModuleFileNameW) the capacity it was given, truncated. Empty
// when `fill` returns 0, the functions' failure.
template <typename Fill>
std::wstring SizedString(Fill&& fill) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(text.data(), DWORD(text.size()));
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(std::max<std::size_t>(n, 2 * text.size()));
    }
}

}  // namespace os
