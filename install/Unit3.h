// The install-folder dialog: asks the user to locate the game folder when the
// record holds none, or when the user wants another update destination. Made
// once, hidden between showings, and keeping its controls' state.
#pragma once

#include "win/form.h"

class TForm3 : public win::Form {
public:
    TForm3();

    win::Label* Label1 = nullptr;
    win::Label* Label2 = nullptr;
    win::Label* Label3 = nullptr;
    win::Label* Label4 = nullptr;
    win::Label* Label5 = nullptr;
    win::Button* Button1 = nullptr;  // automatic search; its caption is the search state
    win::Button* Button2 = nullptr;  // manual selection
    win::Button* Button3 = nullptr;  // exit
    win::Label* Label6 = nullptr;    // status line of the search

    void FormShow();
    void Button3Click();
};

extern TForm3* Form3;
