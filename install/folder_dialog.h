// The install-folder dialog: asks the user to locate the game folder when the
// record holds none, or when the user wants another update destination. Made
// once, hidden between showings, and keeping its controls' state.
#pragma once

#include <string>

#include "ui/form.h"

namespace install {

class SearchedLinks;

class FolderDialog : public ui::Form {
public:
    FolderDialog();

    // The dialog's layout (public for its tests).
    static const ui::FormDef<FolderDialog> kLayout;
    // The search button's caption while a search runs; the idle one is the table's.
    static constexpr const wchar_t* kSearchingCaption = L"中止";

    // The dialog's text, line by line: why the folder is asked for, that the
    // automatic search takes a while, and that a game on anything but a fixed
    // disk needs the manual setting.
    ui::Label* reasonLabel = nullptr;
    ui::Label* requestLabel = nullptr;
    ui::Label* searchTimeLabel = nullptr;
    ui::Label* otherDiskLabel = nullptr;
    ui::Label* manualNeededLabel = nullptr;
    ui::Button* searchButton = nullptr;  // the automatic search; "中止" cancels it while it runs
    ui::Button* manualButton = nullptr;  // the manual setting: the directory chooser
    ui::Button* exitButton = nullptr;
    ui::Label* statusLabel = nullptr;  // the folder the search is in

    void OnShow();
    void OnSearchClick();
    void OnManualClick();
    void OnExitClick();

    // The folder in which the last search found the marker; empty for none.
    const std::wstring& FoundDir() const { return foundDir_; }

private:
    // Whether a search runs, as the search button's caption shows it.
    enum class SearchState { Idle, Searching };

    // The state, together with its look: the search button's caption, and the
    // other two buttons usable only while idle.
    void SetSearchState(SearchState state);
    // One drive's walk; `searched` is the search's memory of link targets.
    void SearchDrive(const std::wstring& root, SearchedLinks& searched);

    // Changes only with the search button's caption (SetSearchState).
    SearchState searchState_ = SearchState::Idle;
    // Shared with the searches that a click starts or stops while another one
    // is under way: the stop is read only on entering a folder, and the found
    // folder is the one that holds the marker, empty for none.
    bool stopSearch_ = false;
    std::wstring foundDir_;
};

}  // namespace install
