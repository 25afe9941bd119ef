#include "install/game_folder.h"

#include <windows.h>

#include "product/names.h"

namespace install {
namespace {

// 0 when `path` names something, else the system's reason.
DWORD LookUp(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : GetLastError();
}

// The reasons a name in the folder cannot be looked up because the folder
// itself is not there: removed, a file rather than a folder, a name no folder
// can have, or a drive (a card, a network share) that is gone.
bool FolderIsMissing(DWORD error) {
    switch (error) {
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return true;
        default: return false;
    }
}

}  // namespace

GameFolderLook LookAtGameFolder(const std::wstring& folder) {
    const DWORD game = LookUp(folder + product::kGameExecutable<wchar_t>.text);
    if (game != ERROR_FILE_NOT_FOUND) {
        if (FolderIsMissing(game)) return {GameFolder::Missing, game};
        return {GameFolder::Game};
    }
    switch (LookUp(folder + product::kMarkerFile<wchar_t>.text)) {
        case 0: return {GameFolder::MarkerOnly};
        case ERROR_FILE_NOT_FOUND: return {GameFolder::NotTheGame};
        default: return {GameFolder::Game};  // the marker cannot be looked up: let the update say why
    }
}

}  // namespace install
