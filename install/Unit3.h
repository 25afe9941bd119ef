// The install-folder dialog: asks the user to locate the game folder when the
// record holds none, or when the user wants another update destination. Made
// once, hidden between showings, and keeping its controls' state.
#pragma once

#include <string>

#include "ui/form.h"

namespace install {
class SearchedLinks;
}

class TForm3 : public ui::Form {
public:
    TForm3();

    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Button* Button1 = nullptr;  // automatic search; its caption is the search state
    ui::Button* Button2 = nullptr;  // manual selection
    ui::Button* Button3 = nullptr;  // exit
    ui::Label* Label6 = nullptr;    // status line of the search

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    // One drive's walk; `searched` is the search's memory of link targets.
    void SearchFolder(std::wstring path, install::SearchedLinks& searched);
};

extern TForm3* Form3;

// The automatic search's state, shared with searches that a click starts or
// stops while another one is under way. SearchStop is read only on entering
// a folder; FoundDir is the folder that holds the marker, empty for none.
extern bool SearchStop;
extern std::wstring FoundDir;
