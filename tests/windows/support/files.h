// Scratch folders, files and folders of a test's making, and whole-file
// helpers for the Windows tests. Everything
// goes through the W functions on real files under Wine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the user's temporary folder, removed with everything
// in it (read-only files included) when the test ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return path_; }  // no trailing separator
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void RemoveTree(const std::wstring& path);
// Everything in a folder (a scratch drive's root, say) removed; links are
// removed, not followed.
void EmptyFolder(const std::wstring& folder);
// Creates the folders of `path` and, unless it ends in "\", the (empty) file.
void MakePath(const std::wstring& path);

// Throw std::runtime_error when the file system says no: a test helper that
// fails silently would let the test check the wrong thing.
void WriteFileBytes(const std::wstring& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Names in a folder, "." and ".." left out.
std::set<std::wstring> ListFolder(const std::wstring& folder);
// The same in the order the file system lists them (FindFirstFileW's order,
// which the folder search walks in).
std::vector<std::wstring> ListingOrder(const std::wstring& folder);

// Makes the empty file `folder\file` (and `folder`) and a subfolder that the
// folder lists before the file (`subfolderFirst`) or after it; returns the
// subfolder's name. It is picked, by listing the folder, from candidates
// named A... and Z... (on either side of a file name that sorts between
// them) and made both before and after the file: so either order comes about
// whether the file system lists by name, by creation or by hash. The others
// are removed again. Throws std::runtime_error when no candidate is listed
// where wanted.
std::wstring MakeSubfolderListed(const std::wstring& folder, const std::wstring& file, bool subfolderFirst);

// The tiny drive (a tmpfs) that scripts/windows-tests.sh maps for the
// full-disk cases when it runs as root, from UPDATER_TEST_FULL_DISK ("T:");
// empty when there is none, and then kNoFullDisk says why.
std::wstring FullDiskDrive();
inline constexpr char kNoFullDisk[] =
    "no small drive to fill: UPDATER_TEST_FULL_DISK is not set (scripts/windows-tests.sh sets it when it runs as "
    "root and can mount a tmpfs)";

// Bytes that differ from any payload: a recognisable old game executable.
Bytes OldContent(std::size_t size);

// The program's own folder, with a trailing separator.
std::wstring OwnFolder();
// A path given on the command line by CTest (a host path such as
// /work/build/x.exe) as Windows sees it.
std::wstring FromHostPath(const std::string& hostPath);

}  // namespace testsupport
