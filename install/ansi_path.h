// The game reads the game folder record through the ANSI functions, in the
// system's code page (932 on a Japanese system). A folder whose path that
// code page cannot spell exactly would reach the game with "?" in its place,
// so the search does not enter such a folder and the manual selection does not
// accept one.
#pragma once

#include <string_view>

namespace install {

// True when `path` converts to the system's ANSI code page and back unchanged:
// no character replaced by the default character, none by a look-alike.
bool HasAnsiSpelling(std::wstring_view path);

}  // namespace install
