#include "install/Unit3.h"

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

TForm3* Form3 = nullptr;
bool SearchStop = false;
std::wstring FoundDir;

namespace {

constexpr wchar_t kIdleCaption[] = L"自動検索";
constexpr wchar_t kSearchingCaption[] = L"中止";

const ui::FormDef<TForm3> kLayout = {
    .caption = L"インストール先不明",
    .border = ui::Border::Dialog,
    .sizeOf = ui::SizeOf::Client,
    .width = 418,
    .height = 175,
    .onShow = &TForm3::FormShow,
    .controls =
        {
            {&TForm3::Label1, 8, 16, 399, 12,
             L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"},
            {&TForm3::Label2, 8, 32, 381, 12,
             L"により、ここでインストール先フォルダを指定していただく必要がございます。"},
            {&TForm3::Label3, 8, 56, 213, 12, L"・[自動検索] では多少時間がかかります。"},
            {&TForm3::Label4, 8, 72, 375, 12,
             L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、"},
            {&TForm3::Label5, 16, 88, 177, 12, L"[手動設定] を行う必要があります。"},
            {&TForm3::Button1, 8, 112, 89, 33, L"自動検索", 0, &TForm3::Button1Click},
            {&TForm3::Button2, 120, 112, 91, 33, L"手動設定", 1, &TForm3::Button2Click},
            {&TForm3::Button3, 328, 112, 81, 33, L"終了", 2, &TForm3::Button3Click},
            {&TForm3::Label6, 8, 152, 4, 12, L""},
        },
};

}  // namespace

TForm3::TForm3() { Build(*this, kLayout); }

// Centred on every showing.
void TForm3::FormShow() { CentreOnScreen(); }

void TForm3::Button3Click() { Close(); }

// The caption is the search state: a click while it reads anything but
// "自動検索" cancels. The walk pumps messages at the status line's pace (see
// SearchFolder below), so this handler runs again inside itself for a
// cancel, or for a new search when a second click follows the cancel.
void TForm3::Button1Click() {
    if (Button1->Caption() != kIdleCaption) {
        SearchStop = true;
        Button1->SetCaption(kIdleCaption);
        Button2->SetEnabled(true);
        Button3->SetEnabled(true);
        return;
    }
    Button1->SetCaption(kSearchingCaption);
    Button2->SetEnabled(false);
    Button3->SetEnabled(false);
    SearchStop = false;
    FoundDir.clear();

    install::SearchedLinks searched;
    const bool found = install::ForEachDrive(install::Drives::Fixed, [this, &searched](wchar_t letter) {
        SearchFolder(install::DriveRoot(letter), searched);
        return !FoundDir.empty();
    });
    if (found) {
        // A failing write leaves the dialog open in the searching look.
        install::WriteGameDir(FoundDir + L"\\");
        Close();
        return;
    }
    ui::MessageDlg(L"ＨＤＤ上にアップデート対象を発見できませんでした。", {ui::DlgButton::Abort});
    Button1->SetCaption(kIdleCaption);
    Button2->SetEnabled(true);
    Button3->SetEnabled(true);
}

// The status line and the message pass follow the walk at the display's
// pace (see install/status_pacer.h): on every folder they would cost more
// than the listing itself.
void TForm3::SearchFolder(std::wstring path, install::SearchedLinks& searched) {
    install::StatusPacer pacer(
        [this](const std::wstring& folder) {
            Label6->SetCaption((L"検索中 " + folder).c_str());
            Label6->Update();
        },
        [] { ui::App().ProcessMessages(); });
    install::SearchFolder(
        path, SearchStop, FoundDir, [&pacer](const std::wstring& folder) { pacer.Enter(folder); },
        [&pacer] { pacer.Entry(); }, &searched);
    pacer.Finish();
}

// A chosen folder counts only when it holds the marker file; anything else
// leaves the dialog open without a word. A typed relative path is made
// absolute first, so the record means the same folder to the game, started
// from its own folder, and to the next update. A folder the game could not
// read from the record (see install/ansi_path.h) counts as one without the marker.
void TForm3::Button2Click() {
    std::wstring dir;
    if (!install::SelectDirectory(dir)) return;
    dir = install::FullPath(dir);
    if (!install::HasAnsiSpelling(dir)) return;
    if (!install::FileExists(dir + L"\\" + product::kMarkerFile<wchar_t>.text)) return;
    install::WriteGameDir(dir + L"\\");
    Close();
}
