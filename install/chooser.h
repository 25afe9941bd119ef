// The directory chooser of the manual selection: a modal dialog
// "ディレクトリの選択" with an edit box for the path, the folder tree of the
// current drive, its files in grey, a drive list, and "OK", "キャンセル",
// "ヘルプ(&H)".
#pragma once

#include <string>

namespace install {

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
