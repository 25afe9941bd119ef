#include "shell/update_window.h"

#include "base/exception.h"
#include "install/folder_dialog.h"
#include "install/game_folder.h"
#include "install/record.h"
#include "os/unicode.h"
#include "payload/update/errors.h"
#include "payload/update/extract.h"
#include "product/names.h"
#include "shell/banner.h"
#include "ui/message_dlg.h"

namespace shell {

// The client area is the one that an outer size of 538 x 291 leaves inside
// Wine's default frame at 96 dpi.
const ui::FormDef<UpdateWindow> UpdateWindow::kLayout = {
    .caption = L"トルヴェリン・アップデーター",
    .border = ui::Border::Sizeable,
    .width = 530,
    .height = 264,
    .onCreate = &UpdateWindow::OnCreate,
    .onShow = &UpdateWindow::OnShow,
    .onColoursChange = &UpdateWindow::DrawBanner,
    .controls =
        {
            {&UpdateWindow::banner, 100, 8, 8, 512, 193},
            {&UpdateWindow::startButton, 101, 8, 216, 113, 33, L"アップデート開始", 0, &UpdateWindow::OnStartClick},
            {&UpdateWindow::exitButton, 102, 432, 216, 83, 33, L"終了", 1, &UpdateWindow::OnExitClick},
            {&UpdateWindow::changeFolderButton, 103, 296, 216, 113, 33, L"アップデート先変更", 2,
             &UpdateWindow::OnChangeFolderClick},
        },
};

namespace {

// Only a failed read of the record at the first show leaves the folder empty;
// the bare file name would then land in whatever the current folder is.
class ENoGameDir : public base::Exception {
public:
    ENoGameDir()
        : Exception(
              "アップデート先のフォルダが設定されていません。"
              "[アップデート先変更] で設定してから、もう一度起動してください") {}
};

// The game folder holds none of the executables this update was made for (or
// no game executable at all): nothing was written, and the player can point
// the update at the right copy.
constexpr char kNotAnOriginal[] = "ファイル %s は、このアップデートの対象のバージョンではありません";
// The recorded folder holds neither the game executable nor the marker file:
// the game was moved or installed elsewhere.
constexpr char kNotTheGameFolder[] = "フォルダ %s には、ゲームがインストールされていません";
constexpr char kPointAtTheGame[] = "[アップデート先変更] で、アップデートするゲームのフォルダを設定してください。";

}  // namespace

UpdateWindow::UpdateWindow() { Build(*this, kLayout); }

void UpdateWindow::OnCreate() {
    CentreOnScreen();
    // What the banner says, for screen readers; the picture shows no window text.
    banner->SetCaption(BannerText().c_str());
    gameDir_ = install::ReadGameDir();
}

void UpdateWindow::OnShow() {
    if (gameDir_.empty()) {
        folderDialog_->ShowModal();
        gameDir_ = install::ReadGameDir();
        if (gameDir_.empty()) Close();
    }
}

// The banner painted anew at the window's scale.
void UpdateWindow::OnLayOut() { DrawBanner(); }

// At the window's scale, in the theme the system gives now.
void UpdateWindow::DrawBanner() { PaintBanner(banner->GetCanvas(), DpiScale(), ui::SystemTheme()); }

void UpdateWindow::OnExitClick() { Close(); }

void UpdateWindow::OnStartClick() {
    if (gameDir_.empty()) throw ENoGameDir();
    SetButtonsEnabled(false);
    ui::App().ProcessMessages();
    const std::wstring target = gameDir_ + product::kGameExecutable<wchar_t>.text;
    CheckGameFolder(target);
    // Until the new file is begun, a failure has written nothing: the player
    // may try again (the game closed, a scanner done) or choose another folder.
    bool writing = false;
    payload::ExtractObserver observer;
    observer.beforeCreate = [&writing] { writing = true; };
    payload::Extracted done;
    try {
        done = ExtractResource(product::kPayloadResource<wchar_t>.text, target, observer);
    } catch (...) {
        if (!writing) GiveButtonsBack(*startButton);
        throw;
    }
    if (done == payload::Extracted::NotAnOriginal) {
        GiveButtonsBack(*startButton);
        throw base::Exception(os::FillPlaceholder(kNotAnOriginal, target), 0, kPointAtTheGame);
    }
    ui::MessageDlg(done == payload::Extracted::Written ? L"アップデート完了しました"
                                                       : L"このアップデートは、すでに適用されています",
                   {ui::DlgButton::Ok});
    Close();
}

// Only the game's folder is written into: in a folder with neither the game
// executable nor the marker file, a lone new executable would leave the game
// the player starts as it was, and a missing folder cannot take one.
void UpdateWindow::CheckGameFolder(const std::wstring& target) {
    const install::GameFolderLook folder = install::LookAtGameFolder(gameDir_);
    switch (folder.state) {
        case install::GameFolder::Game:
        case install::GameFolder::MarkerOnly: return;
        case install::GameFolder::NotTheGame:
            GiveButtonsBack(*changeFolderButton);
            throw base::Exception(os::FillPlaceholder(kNotTheGameFolder, gameDir_), 0, kPointAtTheGame);
        case install::GameFolder::Missing:
            GiveButtonsBack(*changeFolderButton);
            throw payload::EFCreateError(target, folder.systemError, kPointAtTheGame,
                                         base::AdvicePlace::BelowSystemLine);
    }
}

// The buttons usable again, the focus on the one that helps next; it lost the
// focus when it was disabled.
void UpdateWindow::GiveButtonsBack(ui::Button& focus) {
    SetButtonsEnabled(true);
    SetFocus(focus.Handle());
}

void UpdateWindow::SetButtonsEnabled(bool enabled) {
    startButton->SetEnabled(enabled);
    changeFolderButton->SetEnabled(enabled);
    exitButton->SetEnabled(enabled);
}

// The dialog may have recorded another folder: the update goes there, not
// into the copy of the game read at start. A record that reads empty keeps
// the folder the window had.
void UpdateWindow::OnChangeFolderClick() {
    folderDialog_->ShowModal();
    if (std::wstring folder = install::ReadGameDir(); !folder.empty()) gameDir_ = std::move(folder);
}

payload::Extracted UpdateWindow::ExtractResource(const std::wstring& resourceName, const std::wstring& targetPath,
                                                 const payload::ExtractObserver& observer) {
    return payload::ExtractResource(
        {product::kPayloadResourceType, resourceName, product::kPayloadInfoResource<wchar_t>.text,
         product::kAcceptedOriginalsResource<wchar_t>.text},
        targetPath, product::kTemporaryFile<wchar_t>.text, observer);
}

}  // namespace shell
