#include "install/search.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "base/ascii.h"
#include "install/ansi_path.h"
#include "os/handle.h"
#include "product/names.h"

namespace install {
namespace {

// Whether `name` is `known` without regard to the case of ASCII letters.
bool SameNameAnyCase(const wchar_t* name, const wchar_t* known) {
    std::size_t i = 0;
    for (; name[i] != L'\0' && known[i] != L'\0'; ++i) {
        if (base::AsciiUpper(name[i]) != base::AsciiUpper(known[i])) return false;
    }
    return name[i] == known[i];  // both ended
}

// A drive root as the search passes it to the walk: "C:\".
bool IsDriveRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':' && path[2] == L'\\'; }

// A listing pattern must fit a plain (not "\\?\") path; longer ones are
// skipped like any listing that cannot be opened. Checking it here rather
// than leaving it to the file system keeps the limit the same on every
// system, and bounds the depth of the walk.
constexpr std::size_t kMaxPattern = MAX_PATH - 1;

std::optional<FolderId> IdOf(const std::wstring& path) {
    // No access rights asked: enough to read the file index, and it follows links.
    const os::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// One folder of the current path. Its identity is read only when a link
// below it is met, and then kept while the folder is on the path.
struct Level {
    const std::wstring& path;
    const Level* parent;
    mutable bool idRead = false;
    mutable std::optional<FolderId> id;

    const std::optional<FolderId>& Id() const {
        if (!idRead) {
            id = IdOf(path);
            idRead = true;
        }
        return id;
    }
};

// Whether `target` is one of the folders from `level` up to the root.
bool OnPath(const FolderId& target, const Level& level) {
    for (const Level* l = &level; l; l = l->parent) {
        if (l->Id() == target) return true;
    }
    return false;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

class Walk {
public:
    Walk(bool& stop, std::wstring& found, const EnterFolder& onEnter, const ListedEntry& onEntry,
         SearchedLinks& searched)
        : stop_(stop), found_(found), onEnter_(onEnter), onEntry_(onEntry), searched_(searched) {}

    void Folder(const std::wstring& path, const Level* parent) {
        if (stop_ || path.empty()) return;
        onEnter_(path);

        const std::wstring pattern = path + L"\\*.*";
        if (pattern.size() > kMaxPattern) {
            ++tooLong_;
            return;
        }
        WIN32_FIND_DATAW entry;
        const os::UniqueFind listing(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                                      nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!listing) return;

        const Level here{path, parent, false, std::nullopt};
        const bool driveRoot = !parent && IsDriveRoot(path);
        do {
            // Once stopped, the walk only compares what is left: no one else
            // gets to run until it returns.
            if (!stop_) onEntry_();
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (IsDotEntry(entry.cFileName)) continue;
                if (driveRoot && IsNotEnteredAtDriveRoot(entry.cFileName)) continue;
                // Its path would reach the game misspelt (the rest of the
                // path, from a drive root down, has passed this already).
                if (!HasAnsiSpelling(entry.cFileName)) continue;
                std::wstring child = path;
                child += L'\\';
                child += entry.cFileName;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    Link(child, here);
                } else {
                    Folder(child, &here);
                }
            } else if (IsMarkerName(entry.cFileName)) {
                stop_ = true;
                found_ = path;
                return;
            }
        } while (FindNextFileW(listing.get(), &entry));
    }

private:
    // A link (or junction) is entered unless it leads back onto the path or
    // to a target this walk has searched to the end. A target that cannot be
    // identified is entered: if it cannot be listed either, the walk skips it.
    void Link(const std::wstring& link, const Level& from) {
        const std::optional<FolderId> target = IdOf(link);
        if (target && (searched_.Contains(*target) || OnPath(*target, from))) return;
        const unsigned long tooLongBefore = tooLong_;
        Folder(link, &from);
        // Not stopped, nothing left unlisted: every entry below was compared,
        // none was the marker.
        if (target && !stop_ && tooLong_ == tooLongBefore) searched_.Add(*target);
    }

    bool& stop_;
    std::wstring& found_;
    const EnterFolder& onEnter_;
    const ListedEntry& onEntry_;
    SearchedLinks& searched_;
    unsigned long tooLong_ = 0;  // folders entered but not listed for the length of their path
};

}  // namespace

bool IsMarkerName(const wchar_t* name) { return SameNameAnyCase(name, product::kMarkerFile<wchar_t>.text); }

bool IsNotEnteredAtDriveRoot(const wchar_t* name) {
    return std::any_of(std::begin(kNotEnteredAtDriveRoot), std::end(kNotEnteredAtDriveRoot),
                       [name](const wchar_t* known) { return SameNameAnyCase(name, known); });
}

bool SearchedLinks::Contains(const FolderId& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

void SearchedLinks::Add(const FolderId& id) { ids_.push_back(id); }

void SearchFolder(const std::wstring& path, bool& stop, std::wstring& found, const EnterFolder& onEnter,
                  const ListedEntry& onEntry, SearchedLinks* searched) {
    SearchedLinks own;
    Walk(stop, found, onEnter, onEntry, searched ? *searched : own).Folder(path, nullptr);
}

}  // namespace install
