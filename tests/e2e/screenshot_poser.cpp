// Brings SETUP.EXE into each state worth a picture and hands over to
// scripts/screenshots.sh for the shot: it writes <dir>\ready-<name>, and the
// script, once it has taken the picture, writes <dir>\shot-<name>.
//   screenshot_poser <setup.exe> <handshake dir>
#include <cstdio>
#include <string>

#include "product/names.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/registry.h"
#include "tests/windows/support/ui.h"

using namespace testsupport;

namespace {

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
    if (box.hwnd) Click(GetDlgItem(box.hwnd, IDOK));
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

    {  // No record: the install-folder dialog comes alone; then the chooser.
        DeleteRecord();
        ChildProcess p = StartIdle(exe, game);
        HWND dialog = WaitForWindow(p.Id(), L"インストール先不明");
        failures += !(dialog && Pose(L"install-folder-dialog"));
        if (dialog) Click(ChildWithText(dialog, L"手動設定"));
        HWND chooser = WaitForWindow(p.Id(), L"ディレクトリの選択");
        failures += !(chooser && Pose(L"directory-chooser"));
        if (chooser) Click(ChildWithText(chooser, L"キャンセル"));
        if (dialog) {
            WaitUntil([&] { return IsWindowEnabled(dialog) != FALSE; });
            Click(ChildWithText(dialog, L"終了"));
        }
        p.WaitForExit();
    }
    {  // The update window, then the completion message.
        SetRecord(game + L"\\");
        ChildProcess p = StartIdle(exe);
        HWND window = WaitForWindow(p.Id(), L"トルヴェリン・アップデーター");
        failures += !(window && Pose(L"update-window"));
        if (window) Click(ChildWithText(window, L"アップデート開始"));
        HWND info = WaitForWindow(p.Id(), L"情報");
        failures += !(info && Pose(L"completion-message"));
        if (info) Click(ChildWithText(info, L"OK"));
        p.WaitForExit();
    }
    {  // A refused update: the error box over the window, which it disables.
        // The record names a folder that has since been removed.
        SetRecord(L"C:\\Program Files\\Torvelin\\");
        ChildProcess p = StartIdle(exe);
        HWND window = WaitForWindow(p.Id(), L"トルヴェリン・アップデーター");
        if (window) Click(ChildWithText(window, L"アップデート開始"));
        const MessageBoxView box = WaitForMessageBox(p.Id());
        failures += !(box.hwnd && Pose(L"error-box"));
        Dismiss(p.Id());
        if (window) CloseFromTitleBar(window);
        p.WaitForExit();
    }
    DeleteRecord();
    RemoveTree(game);
    RemoveDirectoryW(L"C:\\Games");  // only when nothing else is in it
    return failures == 0 ? 0 : 1;
}
