/*
 * Reports whether the process token is elevated.
 */
#include "os/elevation.h"

#include <windows.h>

#include "os/handle.h"

namespace os {

bool ProcessIsElevated() {
    UniqueKernelHandle token;
    // A failed open or query answers true, as if elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return true;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return true;
    return elevation.TokenIsElevated != 0;
}

}  // namespace os
