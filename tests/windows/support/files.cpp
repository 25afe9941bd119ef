/*
 * Helpers for the Windows tests that handle files and folders: a scratch folder under the temp
 * path whose tree is removed when it is destroyed, whole-file reads and writes, recursive
 * emptying, listings in the order the file system returns them, and a search for a subfolder name
 * that lists before or after a given file. Failures throw std::runtime_error naming the path and
 * the Windows error code. Host paths given under Wine are turned into Windows paths.
 */
#include "tests/windows/support/files.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "os/handle.h"
#include "os/unicode.h"

namespace testsupport {
namespace {

// GetLastError is read here, so each caller invokes Fail right after the failing call, before any
// other API call can change the error.
[[noreturn]] void Fail(const char* what, const std::wstring& path) {
    throw std::runtime_error(std::string(what) + " " + os::Narrow(path) + " (error " + std::to_string(GetLastError()) +
                             ")");
}

}  // namespace

// The counter is shared by every instance in the process; a name already taken is skipped, so
// updater-test-4242-1 existing gives updater-test-4242-2. GetTempPathW ends its path with a
// backslash, so the name is appended directly.
ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    static unsigned counter = 0;
    for (;;) {
        path_ = std::wstring(temp, n) + L"updater-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) Fail("cannot create", path_);
    }
}

// Errors while removing are ignored, so a destructor never throws.
ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void RemoveTree(const std::wstring& path) {
    // RemoveDirectoryW only removes an empty folder, and the cleared attributes let a read-only
    // folder go too; none of these results is checked.
    EmptyFolder(path);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

void WriteFileBytes(const std::wstring& path, const Bytes& bytes) {
    // CREATE_ALWAYS truncates an existing file; for empty bytes no write is made and the file is
    // left empty.
    os::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fail("cannot create", path);
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
        Fail("cannot write", path);
}

Bytes ReadFileBytes(const std::wstring& path) {
    // Sharing write access lets a file still open for writing elsewhere be read; the whole file is
    // read in one call.
    os::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fail("cannot open", path);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) Fail("cannot size", path);
    Bytes bytes(std::size_t(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
        Fail("cannot read", path);
    return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool FolderExists(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void MakePath(const std::wstring& path) {
    // The search starts at index 3 to skip a drive root, so "C:\a\b\f" creates C:\a and C:\a\b,
    // then the file f. Existing folders are fine because CreateDirectoryW errors are ignored; a
    // trailing backslash means only folders are made. The path must not be empty.
    for (std::size_t sep = path.find(L'\\', 3); sep != std::wstring::npos; sep = path.find(L'\\', sep + 1))
        CreateDirectoryW(path.substr(0, sep).c_str(), nullptr);
    if (path.back() == L'\\') return;
    os::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) Fail("cannot create", path);
}

void EmptyFolder(const std::wstring& folder) {
    const std::wstring base = folder.back() == L'\\' ? folder : folder + L"\\";
    WIN32_FIND_DATAW fd;
    os::UniqueFind find(FindFirstFileW((base + L"*").c_str(), &fd));
    if (!find) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A reparse point is removed without being entered, so the folder it points to is not
            // emptied.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) EmptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &fd));
}

// Names come unsorted; a missing folder gives an empty list.
std::vector<std::wstring> ListingOrder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    os::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find.get(), &found));
    return names;
}

std::set<std::wstring> ListFolder(const std::wstring& folder) {
    const std::vector<std::wstring> names = ListingOrder(folder);
    return {names.begin(), names.end()};
}

std::wstring MakeSubfolderListed(const std::wstring& folder, const std::wstring& file, bool subfolderFirst) {
    const std::wstring filePath = folder + L"\\" + file;
    std::vector<std::wstring> candidates;
    // A and Z sit at both ends of an alphabetic order, and B and Y are made after the file, so one
    // pair lists before it and one after it under creation order; round 0 tries A0, Z0, B0, Y0.
    auto make = [&](wchar_t initial, int round) {
        candidates.push_back(initial + std::to_wstring(round));
        MakePath(folder + L"\\" + candidates.back() + L"\\");
    };
    auto listedWanted = [&](const std::wstring& name) {
        const std::vector<std::wstring> order = ListingOrder(folder);
        const auto at = [&](const std::wstring& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
        // at gives order.size() for a name not listed, so an absent candidate never counts.
        return at(name) < std::ptrdiff_t(order.size()) && (at(name) < at(file)) == subfolderFirst;
    };
    // Under a hash order, each round gives another chance.
    std::wstring chosen;
    for (int round = 0; round < 16 && chosen.empty(); ++round) {
        make(L'A', round);
        make(L'Z', round);
        DeleteFileW(filePath.c_str());  // made anew: the newest entry
        MakePath(filePath);
        make(L'B', round);
        make(L'Y', round);
        for (const std::wstring& c : candidates) {
            if (listedWanted(c)) {
                chosen = c;
                break;
            }
        }
    }
    if (chosen.empty()) throw std::runtime_error("no subfolder listed where wanted in " + os::Narrow(folder));
    for (const std::wstring& c : candidates) {
        if (c != chosen) RemoveDirectoryW((folder + L"\\" + c).c_str());
    }
    // Removing the other candidates may reorder the listing, so the choice is checked again.
    if (!listedWanted(chosen)) throw std::runtime_error("listing order changed in " + os::Narrow(folder));
    return chosen;
}

std::wstring FullDiskDrive() {
    const char* drive = std::getenv("UPDATER_TEST_FULL_DISK");
    // Empty when the variable is unset.
    return drive ? os::Widen(drive) : std::wstring();
}

Bytes OldContent(std::size_t size) {
    Bytes b(size);
    // Each byte of the repeated text is XORed with i >> 8, so every 256-byte block differs: byte
    // 256 is 'O' ^ 1.
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t("OLD-GAME"[i % 8] ^ (i >> 8));
    return b;
}

std::wstring OwnFolder() {
    wchar_t path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    std::wstring s(path, n);
    // The result keeps its trailing backslash.
    return s.substr(0, s.find_last_of(L'\\') + 1);
}

std::wstring FromHostPath(const std::string& hostPath) {
    // An empty or relative path is only widened.
    if (hostPath.empty() || hostPath[0] != '/') return os::Widen(hostPath);
    // Wine's own conversion knows the prefix's drive mappings.
    using ToDos = wchar_t* (*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos) {
        if (wchar_t* dos = toDos(hostPath.c_str())) {
            std::wstring out(dos);
            HeapFree(GetProcessHeap(), 0, dos);
            return out;
        }
    }
    // Without it, /tmp/x becomes Z:\tmp\x.
    std::wstring out = L"Z:" + os::Widen(hostPath);
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

}  // namespace testsupport
