// The walk behind the automatic search: depth first through a folder and all
// below it, in the order the file system lists entries, for the marker file
// (product/names.h; ASCII letters in any case; folders of that name do not count).
// Folders whose names the system's ANSI code page cannot spell exactly are not
// entered: the game could not read such a path from the record. Nor, in a drive
// root, are the folders where Windows keeps files no longer in use
// (kNotEnteredAtDriveRoot): a game folder deleted in Explorer keeps its files'
// names in the Recycle Bin, and updating that copy would leave the game the
// player runs as it was.
//
// The walk reports through two variables that the caller owns and that may
// change under it: `stop` takes effect on entering a folder (once it is set,
// the rest of the current listing is still compared, nothing more entered),
// and `found` is set to the folder holding the marker. `onEnter` runs on entering each
// folder, before its listing is opened, and `onEntry` for each entry that a
// listing gives; the dialog may repaint its status line and pump messages
// there, so a click may set `stop` or start another walk while this one is
// under way.
//
// Links and junctions: a folder listed as one is entered unless its target
// is a folder already on the current path (a cycle), or the target of a link
// that the search has already searched to the end (see SearchedLinks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/callback.h"

namespace install {

using EnterFolder = base::Callback<const std::wstring& /*path*/>;
using ListedEntry = base::Callback<>;

// Where a folder lives on disk, whatever path led to it.
struct FolderId {
    std::uint32_t volume;
    std::uint32_t indexHigh, indexLow;
    bool operator==(const FolderId&) const = default;
};

// The link targets that one search (its walks of every drive) has searched
// to the end: not stopped, and with no folder below left unlisted for the
// length of its path (a shorter path to the same target could list it). All
// below such a target has been compared and a hit would have ended the
// search, so walking it again could not change the result.
class SearchedLinks {
public:
    bool Contains(const FolderId& id) const;
    void Add(const FolderId& id);

private:
    std::vector<FolderId> ids_;  // few on any machine
};

// Searches `path` (a drive root with its separator, or any folder path) and
// everything below it. Child paths are `path` + "\" + name, so a root "C:\"
// gives "C:\\Games". On a hit: `stop` set, `found` = the folder's path.
// `searched` carries the memory of link targets from one walk of a search to
// the next; without it the walk keeps one of its own.
void SearchFolder(const std::wstring& path, bool& stop, std::wstring& found, const EnterFolder& onEnter,
                  const ListedEntry& onEntry = {}, SearchedLinks* searched = nullptr);

// The name comparison of the walk: the marker file's name without regard to
// the case of ASCII letters.
bool IsMarkerName(const wchar_t* name);

// The folders of a drive root that the walk does not enter, spelt as Windows
// makes them and compared like the marker's name: the Recycle Bin of NTFS
// drives, that of older systems and of FAT drives, and the previous Windows
// (game folders included) that an upgrade keeps. Below the root they are
// folders like any other.
inline constexpr const wchar_t* kNotEnteredAtDriveRoot[] = {L"$Recycle.Bin", L"RECYCLER", L"RECYCLED", L"Windows.old"};
bool IsNotEnteredAtDriveRoot(const wchar_t* name);

}  // namespace install
