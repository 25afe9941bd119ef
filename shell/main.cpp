// SETUP.EXE's entry point: DLL search order, the single-instance guard, the
// update window and its message loop, and the exit code (1 when another copy
// runs or the guard cannot be taken, 0 otherwise).
#include <windows.h>

#include "shell/standin_window.h"
#include "win/error_box.h"

namespace {
// Held for the whole run; released at the end, never closed by us.
HANDLE g_guard = nullptr;
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL by name: only from System32, never from
    // the folder SETUP.EXE was started from (a downloads folder, say).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    SetLastError(0);
    g_guard = CreateMutexW(nullptr, TRUE, L"DRX_SETUP");
    if (!g_guard || GetLastError() != 0) return 1;  // another copy runs: end silently

    win::RunGuarded([] { shell::RunUpdateWindow(); });

    ReleaseMutex(g_guard);
    return 0;
}
