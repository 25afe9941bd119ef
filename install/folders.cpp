/*
 * Path helpers over the Win32 file calls. RootLength and ParentFolder climb a full path one folder
 * at a time until the root, where the parent is empty. ForceDirectories makes the path full,
 * climbs while DirectoryExists fails, then creates what it collected, outermost first.
 */
#include "install/folders.h"

#include <windows.h>

#include <vector>

#include "base/exception.h"
#include "os/sized_string.h"

namespace install {
namespace {

// How much of a full path is its root: "C:\" or "\\server\share\".
std::size_t RootLength(const std::wstring& p) {
    // A drive root is three units: "C:\Games" gives 3.
    if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return 3;
    if (p.rfind(L"\\\\", 0) == 0) {
        const std::size_t server = p.find(L'\\', 2);
        if (server == std::wstring::npos) return p.size();
        const std::size_t share = p.find(L'\\', server + 1);
        // A share root keeps its separator: "\\srv\sh\x" gives 9, the length of "\\srv\sh\".
        return share == std::wstring::npos ? p.size() : share + 1;
    }
    return 0;
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
    const std::wstring full = os::SizedString(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : full;
}

std::wstring ParentFolder(const std::wstring& p) {
    const std::size_t root = RootLength(p);
    std::size_t end = p.size();
    while (end > root && p[end - 1] == L'\\') --end;
    if (end <= root) return {};
    const std::size_t sep = p.find_last_of(L'\\', end - 1);
    // A separator inside the root is the root's own: "C:\Games" gives "C:\".
    if (sep == std::wstring::npos || sep < root) return p.substr(0, root);
    return p.substr(0, sep);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ForceDirectories(const std::wstring& path) {
    if (path.empty()) throw base::Exception("ディレクトリを作成できません");
    // Missing folders from the innermost outward, then created outermost first.
    std::vector<std::wstring> missing;
    // For "C:\A\B" with only "C:\" present, this collects "C:\A\B" then "C:\A"; an empty parent
    // also ends the climb.
    for (std::wstring p = FullPath(path); !p.empty() && !DirectoryExists(p); p = ParentFolder(p)) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // The first failure ends the creation, as every later folder lies inside the one that
        // failed.
        if (!CreateDirectoryW(it->c_str(), nullptr)) return;
    }
}

}  // namespace install
