// SETUP.EXE's entry point: DLL search order, the single-instance guard, the
// two windows and the message loop, and the exit code (1 when another copy
// runs or the guard cannot be taken, 0 otherwise).
#include <windows.h>

#include "install/folder_dialog.h"
#include "os/dll_search.h"
#include "os/error_mode.h"
#include "os/handle.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "ui/app.h"
#include "ui/error_box.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL by name: only from System32, never from
    // the folder SETUP.EXE was started from (a downloads folder, say), as far
    // as the system allows (see os/dll_search.h).
    os::RestrictDllSearch(GetModuleHandleW(L"kernel32.dll"));
    os::SendCriticalErrorsToCaller();  // an empty drive: an error code, not a system box

    // Held for the whole run. Any last error counts, not only
    // ERROR_ALREADY_EXISTS: a guard we cannot be sure of is no guard.
    SetLastError(0);
    const os::UniqueKernelHandle guard(CreateMutexW(nullptr, TRUE, product::kSingleInstanceMutex<wchar_t>.text));
    if (!guard || GetLastError() != 0) return 1;  // another copy runs: end silently

    // An error while a window is created is shown here, and the program
    // then ends normally; errors inside event handlers never get this far.
    ui::RunGuarded([] {
        ui::App().Initialize({product::kFormClass<wchar_t>.text, product::kImageClass<wchar_t>.text});
        // The first form is the main window; the dialog, made after it, is
        // owned by it.
        shell::UpdateWindow& updateWindow = ui::App().CreateForm<shell::UpdateWindow>();
        updateWindow.SetFolderDialog(ui::App().CreateForm<install::FolderDialog>());
        ui::App().Run();
    });

    ReleaseMutex(guard.get());
    return 0;
}
