// Brings SETUP.EXE into each state worth a picture and hands over to
// scripts/screenshots.sh for the shot: it writes <dir>\ready-<name>, and the
// script, once it has taken the picture, writes <dir>\shot-<name>.
//   screenshot_poser <setup.exe> <handshake dir>
#include <cstdio>
#include <string>

#include "install/chooser.h"
#include "install/folder_dialog.h"
#include "os/unicode.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/registry.h"
#include "tests/windows/support/ui.h"

using namespace testsupport;

namespace {

using install::FolderDialog;
using shell::UpdateWindow;

std::wstring gDir;

bool Pose(const wchar_t* name) {
    const std::wstring ready = gDir + L"\\ready-" + name, shot = gDir + L"\\shot-" + name;
    WriteFileBytes(ready, {});
    const bool taken = WaitUntil([&] { return GetFileAttributesW(shot.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60s);
    if (!taken) fwprintf(stderr, L"no shot of %ls\n", name);
    return taken;
}

void Dismiss(DWORD pid) {
    const MessageBoxView box = WaitForMessageBox(pid, 5s);
    if (box.hwnd) Click(box.Ok());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fwprintf(stderr, L"usage: screenshot_poser <setup.exe> <handshake dir>\n");
        return 2;
    }
    const std::wstring exe = argv[1];
    gDir = argv[2];
    // The pictures show what a player's machine would: the game installed
    // where an installer puts it, and SETUP.EXE started from that folder (the
    // directory chooser opens at the current folder).
    const std::wstring game = L"C:\\Games\\Torvelin";
    if (FolderExists(game)) {
        fwprintf(stderr, L"screenshot_poser: %ls exists already; it is left alone\n", game.c_str());
        return 2;
    }
    for (const wchar_t* entry : {L"DATA\\", L"SAVE\\", L"MANUAL.TXT", L"MG_DATA.MBL"}) MakePath(game + L"\\" + entry);
    WriteFileBytes(game + L"\\" + product::kGameExecutable<wchar_t>.text, {'o', 'l', 'd'});
    int failures = 0;
    // What the poser needs and cannot find (a window, a control) ends the
    // posing, named; the game folder and the record are cleaned up all the same.
    try {
        {  // No record: the install-folder dialog comes alone; then the chooser.
            DeleteRecord();
            ChildProcess p = StartIdle(exe, game);
            HWND dialog = TheWindow(p.Id(), FolderDialog::kLayout.caption);
            failures += !Pose(L"install-folder-dialog");
            Click(ControlOf(dialog, FolderDialog::kLayout, &FolderDialog::manualButton));
            HWND chooser = TheWindow(p.Id(), install::kChooserLayout.caption);
            failures += !Pose(L"directory-chooser");
            Click(ControlOf(chooser, install::kChooserLayout.cancel.id, install::kChooserLayout.cancel.caption));
            WaitUntil([&] { return IsWindowEnabled(dialog) != FALSE; });
            Click(ControlOf(dialog, FolderDialog::kLayout, &FolderDialog::exitButton));
            p.WaitForExit();
        }
        {  // The update window, then the completion message.
            SetRecord(game + L"\\");
            ChildProcess p = StartIdle(exe);
            HWND window = TheWindow(p.Id(), UpdateWindow::kLayout.caption);
            failures += !Pose(L"update-window");
            Click(ControlOf(window, UpdateWindow::kLayout, &UpdateWindow::startButton));
            HWND info = TheWindow(p.Id(), ui::kInformationCaption);
            failures += !Pose(L"completion-message");
            Click(ButtonOf(info, ui::DlgButton::Ok));
            p.WaitForExit();
        }
        {  // A refused update: the error box over the window, which it disables.
            // The record names a folder that has since been removed.
            SetRecord(L"C:\\Program Files\\Torvelin\\");
            ChildProcess p = StartIdle(exe);
            HWND window = TheWindow(p.Id(), UpdateWindow::kLayout.caption);
            Click(ControlOf(window, UpdateWindow::kLayout, &UpdateWindow::startButton));
            const MessageBoxView box = WaitForMessageBox(p.Id());
            failures += !(box.hwnd && Pose(L"error-box"));
            Dismiss(p.Id());
            CloseFromTitleBar(window);
            p.WaitForExit();
        }
    } catch (const Missing& e) {
        fwprintf(stderr, L"screenshot_poser: %ls\n", os::Widen(e.what()).c_str());
        ++failures;
    }
    DeleteRecord();
    RemoveTree(game);
    RemoveDirectoryW(L"C:\\Games");  // only when nothing else is in it
    return failures == 0 ? 0 : 1;
}
