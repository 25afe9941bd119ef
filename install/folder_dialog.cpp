#include "install/folder_dialog.h"

#include <windows.h>

#include "install/ansi_path.h"
#include "install/chooser.h"
#include "install/drives.h"
#include "install/folders.h"
#include "install/record.h"
#include "install/search.h"
#include "install/status_pacer.h"
#include "product/names.h"
#include "ui/app.h"
#include "ui/message_dlg.h"

namespace install {
namespace {

constexpr wchar_t kIdleCaption[] = L"自動検索";

}  // namespace

const ui::FormDef<FolderDialog> FolderDialog::kLayout = {
    .caption = L"インストール先不明",
    .border = ui::Border::Dialog,
    .width = 418,
    .height = 175,
    .onShow = &FolderDialog::OnShow,
    .controls =
        {
            {&FolderDialog::reasonLabel, 100, 8, 16, 399, 12,
             L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"},
            {&FolderDialog::requestLabel, 101, 8, 32, 381, 12,
             L"により、ここでインストール先フォルダを指定していただく必要がございます。"},
            {&FolderDialog::searchTimeLabel, 102, 8, 56, 213, 12, L"・[自動検索] では多少時間がかかります。"},
            {&FolderDialog::otherDiskLabel, 103, 8, 72, 375, 12,
             L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、"},
            {&FolderDialog::manualNeededLabel, 104, 16, 88, 177, 12, L"[手動設定] を行う必要があります。"},
            {&FolderDialog::searchButton, 105, 8, 112, 89, 33, kIdleCaption, 0, &FolderDialog::OnSearchClick},
            {&FolderDialog::manualButton, 106, 120, 112, 91, 33, L"手動設定", 1, &FolderDialog::OnManualClick},
            {&FolderDialog::exitButton, 107, 328, 112, 81, 33, L"終了", 2, &FolderDialog::OnExitClick},
            {&FolderDialog::statusLabel, 108, 8, 152, 4, 12, L""},
        },
};

FolderDialog::FolderDialog() { Build(*this, kLayout); }

// Centred on every showing.
void FolderDialog::OnShow() { CentreOnScreen(); }

void FolderDialog::OnExitClick() { Close(); }

void FolderDialog::SetSearchState(SearchState state) {
    searchState_ = state;
    const bool idle = state == SearchState::Idle;
    searchButton->SetCaption(idle ? kIdleCaption : kSearchingCaption);
    manualButton->SetEnabled(idle);
    exitButton->SetEnabled(idle);
}

// A click while a search runs cancels it. The walk pumps messages at the
// status line's pace (see SearchDrive below), so this handler runs again
// inside itself for a cancel, or for a new search when a second click follows
// the cancel. A hit closes the dialog in the searching state, so the first
// click after it is shown again only brings back the idle look.
void FolderDialog::OnSearchClick() {
    if (searchState_ == SearchState::Searching) {
        stopSearch_ = true;
        SetSearchState(SearchState::Idle);
        return;
    }
    SetSearchState(SearchState::Searching);
    stopSearch_ = false;
    foundDir_.clear();

    SearchedLinks searched;
    const bool found = ForEachDrive(Drives::Fixed, [this, &searched](wchar_t letter) {
        SearchDrive(DriveRoot(letter), searched);
        return !foundDir_.empty();
    });
    if (found) {
        // A failing write leaves the dialog open in the searching state.
        WriteGameDir(foundDir_ + L"\\");
        Close();
        return;
    }
    ui::MessageDlg(L"ＨＤＤ上にアップデート対象を発見できませんでした。", {ui::DlgButton::Abort});
    SetSearchState(SearchState::Idle);
}

// The status line and the message pass follow the walk at the display's
// pace (see install/status_pacer.h): on every folder they would cost more
// than the listing itself.
void FolderDialog::SearchDrive(const std::wstring& root, SearchedLinks& searched) {
    StatusPacer pacer(
        [this](const std::wstring& folder) {
            statusLabel->SetCaption((L"検索中 " + folder).c_str());
            statusLabel->Update();
        },
        [] { ui::App().ProcessMessages(); });
    SearchFolder(
        root, stopSearch_, foundDir_, [&pacer](const std::wstring& folder) { pacer.Enter(folder); },
        [&pacer] { pacer.Entry(); }, &searched);
    pacer.Finish();
}

// A chosen folder counts only when it holds the marker file; anything else
// leaves the dialog open without a word. A typed relative path is made
// absolute first, so the record means the same folder to the game, started
// from its own folder, and to the next update. A folder the game could not
// read from the record (see install/ansi_path.h) counts as one without the marker.
void FolderDialog::OnManualClick() {
    std::wstring dir;
    if (!SelectDirectory(dir)) return;
    dir = FullPath(dir);
    if (!HasAnsiSpelling(dir)) return;
    if (!FileExists(dir + L"\\" + product::kMarkerFile<wchar_t>.text)) return;
    WriteGameDir(dir + L"\\");
    Close();
}

}  // namespace install
