// TEMPORARY: the windows branch's main replaces this.
#include <windows.h>
#include "install/Unit3.h"
#include "shell/Unit1.h"
#include "win/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"DRX_SETUP");
    if (GetLastError() != 0) return 1;
    try {
        win::App().Initialize();
        win::App().CreateForm(Form1);
        win::App().CreateForm(Form3);
        win::App().Run();
    } catch (...) {
        win::Application::ShowException();
    }
    ReleaseMutex(mutex);
    return 0;
}
