// What the recorded game folder holds, looked at before the update writes into
// it. The game's folder holds the game executable, or at least the marker file
// (the executable removed by a virus scanner or the player); a folder with
// neither is some other folder (the game moved or installed elsewhere), where
// a lone new executable would be no use to the player.
#pragma once

#include <cstdint>
#include <string>

namespace install {

enum class GameFolder {
    // The game executable is there, or the folder cannot be looked into (its
    // access is denied): the update goes ahead and says what stops it.
    Game,
    MarkerOnly,  // the game's folder without its executable
    NotTheGame,  // an existing folder with neither
    Missing,     // the folder, or its drive, is not there
};

struct GameFolderLook {
    GameFolder state;
    std::uint32_t systemError = 0;  // Missing: the system's reason
};

// `folder` ends in its separator, as ReadGameDir gives it.
GameFolderLook LookAtGameFolder(const std::wstring& folder);

}  // namespace install
