// The directory chooser of the manual selection: a modal dialog
// "ディレクトリの選択" with an edit box for the path, the folder tree of the
// current drive, its files in grey, a drive list, and "OK", "キャンセル",
// "ヘルプ(&H)".
#pragma once

#include <windows.h>

#include <string>

namespace install {

// The chooser's layout: its caption and client size, and each control's ID
// (ui/layout.h), caption and place, in pixels at 96 dpi, scaled to the
// window's DPI when the chooser is made and at every change of DPI (public for
// its tests). A label takes the size of its text from its corner; the drive
// list's closed height is the system's.
struct ChooserLabel {
    int id;
    const wchar_t* caption;
    POINT corner;
};
struct ChooserControl {
    int id;
    const wchar_t* caption;  // the edit box's first text; none for the lists
    RECT bounds;
};

struct ChooserLayout {
    const wchar_t* caption;
    SIZE client;
    ChooserLabel nameLabel;
    ChooserControl edit;
    ChooserLabel treeLabel;
    ChooserControl tree;
    ChooserLabel filesLabel;
    ChooserControl files;
    ChooserLabel drivesLabel;
    ChooserControl drives;
    int drivesDropHeight;  // the open list
    ChooserControl ok, cancel, help;
    int itemHeight;  // tree and file rows: a 12-pixel font and room for the folder glyphs
    int indent;      // per level of the tree
};

inline constexpr ChooserLayout kChooserLayout = {
    .caption = L"ディレクトリの選択",
    .client = {426, 276},
    .nameLabel = {100, L"ディレクトリ名(&N):", {8, 8}},
    .edit = {101, L"", {8, 24, 308, 46}},
    .treeLabel = {102, L"ディレクトリ(&D):", {8, 56}},
    .tree = {103, L"", {8, 72, 178, 218}},
    .filesLabel = {104, L"ファイル(&F): (*.*)", {186, 56}},
    .files = {105, L"", {186, 72, 308, 218}},
    .drivesLabel = {106, L"ドライブ(&R):", {8, 228}},
    .drives = {107, L"", {8, 244, 308, 266}},
    .drivesDropHeight = 200,
    .ok = {108, L"OK", {320, 24, 418, 50}},
    .cancel = {109, L"キャンセル", {320, 58, 418, 84}},
    .help = {110, L"ヘルプ(&H)", {320, 92, 418, 118}},
    .itemHeight = 16,
    .indent = 10,
};

// Opens the chooser at `directory`, or at the process's current folder when
// it is empty. Opening a folder or a drive in it makes that the process's
// current folder, so the next showing starts where this one was left.
//
// "OK" takes the edit box's text exactly as it stands; when that names no
// folder, the user is asked whether to create it, and anything but Yes keeps
// the chooser open. After a confirmed close the folder is created with its
// missing parents (failures unreported; an empty path throws
// "ディレクトリを作成できません") and true is returned with the text in
// `directory`. Cancel, Esc and the close box return false and leave
// `directory` empty.
bool SelectDirectory(std::wstring& directory);

}  // namespace install
