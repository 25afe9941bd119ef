// The drive letters A to Z, in that order, as the automatic search and the
// directory chooser go through them.
#pragma once

#include <windows.h>

#include <string>

namespace install {

enum class Drives {
    // Every letter the system lists, asked once (GetLogicalDrives): the
    // chooser's list, which shows a drive even when it cannot be opened.
    Present,
    // Fixed disks, for the search. Each letter's type is asked (GetDriveTypeW
    // on the letter and a colon, no separator) only when its turn comes, so
    // no letter after the one that ends the walk is asked at all.
    Fixed,
};

// Calls `visit(letter)` for each drive of `which`, in letter order, until it
// returns true; whether one did.
template <class Visit>
bool ForEachDrive(Drives which, Visit visit) {
    const DWORD present = which == Drives::Present ? GetLogicalDrives() : 0;
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        bool listed;
        if (which == Drives::Present) {
            listed = (present >> (letter - L'A') & 1) != 0;
        } else {
            const wchar_t drive[] = {letter, L':', L'\0'};
            listed = GetDriveTypeW(drive) == DRIVE_FIXED;
        }
        if (listed && visit(letter)) return true;
    }
    return false;
}

// A drive's root folder: "C:\" for 'C'.
inline std::wstring DriveRoot(wchar_t letter) { return {letter, L':', L'\\'}; }

}  // namespace install
