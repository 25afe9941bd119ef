// The update window: the program's main window. It centres itself and reads
// the game folder when created, paints the banner at every layout (at every
// change of DPI too), asks for the folder when first shown (the banner again
// when the system's colours change), and runs the update on the start button.
#pragma once

#include <string>

#include "payload/update/extract.h"
#include "ui/form.h"

namespace install {
class FolderDialog;
}

namespace shell {

class UpdateWindow : public ui::Form {
public:
    UpdateWindow();

    // The window's layout (public for its tests).
    static const ui::FormDef<UpdateWindow> kLayout;

    // The dialog that asks for the game folder: at the first show when none
    // is recorded, and on the change of destination. Handed over once, before
    // the window is first shown; it is made after this window, the main one,
    // which then owns it.
    void SetFolderDialog(install::FolderDialog& dialog) { folderDialog_ = &dialog; }

    ui::Image* banner = nullptr;
    ui::Button* startButton = nullptr;
    ui::Button* exitButton = nullptr;
    ui::Button* changeFolderButton = nullptr;  // the update destination: the folder dialog again

    void OnCreate();
    void OnShow();
    void OnStartClick();
    void OnExitClick();
    void OnChangeFolderClick();

private:
    void OnLayOut() override;
    // The banner painted anew: at every layout and whenever the system's
    // colours change.
    void DrawBanner();
    // Start, exit and change of destination, together.
    void SetButtonsEnabled(bool enabled);
    // After a failure that wrote nothing: the buttons enabled, `focus` focused.
    void GiveButtonsBack(ui::Button& focus);
    // Throws, giving the buttons back, unless the game folder is the game's.
    void CheckGameFolder(const std::wstring& target);
    // The game carried in the resource `resourceName` over `targetPath`, with
    // the product's info record, accepted originals and temporary file
    // (product/names.h).
    payload::Extracted ExtractResource(const std::wstring& resourceName, const std::wstring& targetPath,
                                       const payload::ExtractObserver& observer);

    install::FolderDialog* folderDialog_ = nullptr;
    // The game folder as the record gives it, final separator included
    // (install::ReadGameDir). Read when the window is created, again after the
    // first show's dialog, and after each change of destination that recorded
    // a folder; the update writes into it.
    std::wstring gameDir_;
};

}  // namespace shell
