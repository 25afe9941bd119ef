// The file tests and the folder creation that the manual selection relies on.
#pragma once

#include <string>

namespace install {

// True when `path` names an existing entry that is not a folder. The file's
// dates play no part: a marker with an odd last-write time still counts.
bool FileExists(const std::wstring& path);

// True when `path` names an existing folder (relative paths against the
// process's current folder).
bool DirectoryExists(const std::wstring& path);

// Creates `path` with every missing parent. An empty path throws
// "ディレクトリを作成できません"; any other failure is left unreported, and
// whoever asked finds the folder missing.
void ForceDirectories(const std::wstring& path);

// `path` made absolute against the process's current folder (and drive);
// `path` itself when the system cannot.
std::wstring FullPath(const std::wstring& path);

// The folder above a full path ("C:\Games" for "C:\Games\Foo", "C:\" for
// "C:\Games"); empty for a root.
std::wstring ParentFolder(const std::wstring& fullPath);

}  // namespace install
