// The Windows side: wide-character paths (UTF-8 converted by os::Widen), CRT
// descriptors in binary mode, MoveFileExW to replace OUT, a console control
// handler for Ctrl-C and its kin.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "base/exception.h"
#include "os/handle.h"
#include "os/unicode.h"
#include "tools/paypack/platform.h"

namespace paypack::platform {
namespace {

// What a console control event (Ctrl-C, Ctrl-Break, the console closed) must
// undo before the process ends: the live temporary file, and the console's
// output code page that Utf8Console set. The handler runs on a thread of its
// own: the lock makes the file's creation and its name one step for it.
SRWLOCK g_removeLock = SRWLOCK_INIT;
wchar_t g_removePath[32768];
bool g_removeLive = false;
volatile UINT g_restoreCodePage = 0;

BOOL WINAPI RemoveAndEnd(DWORD) {
    // The temporary file is open, sharing deletion: it goes when the process
    // ends and its handle closes.
    AcquireSRWLockExclusive(&g_removeLock);
    if (g_removeLive) DeleteFileW(g_removePath);
    if (const UINT codePage = g_restoreCodePage) SetConsoleOutputCP(codePage);
    // With the status Windows' own handler gives (Wine's gives 0, which a
    // script would take for success).
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

constexpr std::size_t kChunk = 1u << 30;

// errno from a Windows error, for the messages (the CRT's own table).
int ErrnoFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

int OpenRead(const std::string& path) {
    const int fd = _wopen(os::Widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        if (errno == EACCES && Exists(path) && (GetFileAttributesW(os::Widen(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY))
            throw base::Exception(path + ": is a directory");
        throw base::Exception(path + ": " + ErrorText(errno));
    }
    struct _stati64 st {};
    if (_fstati64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) {
        _close(fd);
        throw base::Exception(path + ": is a directory");
    }
    return fd;
}

int Close(int fd) { return _close(fd); }
long Read(int fd, void* buffer, std::size_t count) { return _read(fd, buffer, unsigned(std::min(count, kChunk))); }
long Write(int fd, const void* buffer, std::size_t count) {
    return _write(fd, buffer, unsigned(std::min(count, kChunk)));
}
bool IsTerminal(int fd) { return _isatty(fd) != 0; }
void SetBinary(int fd) { _setmode(fd, _O_BINARY); }

std::optional<std::uint64_t> RemainingInFile(int fd) {
    struct _stati64 st {};
    if (_fstati64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
    const __int64 at = _lseeki64(fd, 0, SEEK_CUR);
    if (at < 0 || at > st.st_size) return std::nullopt;
    return std::uint64_t(st.st_size - at);
}

bool Exists(const std::string& path) { return GetFileAttributesW(os::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

int CreateUnique(const std::string& prefix, std::string& path) {
    // Names from a counter mixed with the process id and the tick count; the
    // file is created only if it does not exist yet. It shares deletion, so
    // that the console control handler can remove it while it is open.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned v = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^ (++counter * 40503u);
        std::string name = prefix;
        for (int i = 0; i < 6; ++i, v /= 36) name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        const std::wstring wide = os::Widen(name);
        if (wide.size() >= sizeof g_removePath / sizeof g_removePath[0]) {
            errno = ENAMETOOLONG;
            return -1;
        }
        AcquireSRWLockExclusive(&g_removeLock);
        os::UniqueFile file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            std::wmemcpy(g_removePath, wide.c_str(), wide.size() + 1);
            g_removeLive = true;
        }
        ReleaseSRWLockExclusive(&g_removeLock);
        if (!file) {
            errno = ErrnoFrom(GetLastError());
            if (errno != EEXIST) return -1;
            continue;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            file.reset();
            DeleteFileW(wide.c_str());
            ForgetOnSignal();
            return -1;
        }
        file.release();  // the descriptor owns it now
        path = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool MoveOver(const std::string& from, const std::string& to) {
    if (MoveFileExW(os::Widen(from).c_str(), os::Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    errno = ErrnoFrom(GetLastError());
    return false;
}

void Remove(const std::string& path) { DeleteFileW(os::Widen(path).c_str()); }
std::string ErrorText(int error) { return std::strerror(error); }

void ForgetOnSignal() {
    AcquireSRWLockExclusive(&g_removeLock);
    g_removeLive = false;
    ReleaseSRWLockExclusive(&g_removeLock);
}

void InstallSignalHandlers() { SetConsoleCtrlHandler(RemoveAndEnd, TRUE); }

Utf8Console::Utf8Console() {
    const UINT before = GetConsoleOutputCP();  // 0 without a console
    if (!before || !SetConsoleOutputCP(CP_UTF8)) return;
    g_restoreCodePage = before;
}

Utf8Console::~Utf8Console() {
    if (const UINT codePage = g_restoreCodePage) SetConsoleOutputCP(codePage);
    g_restoreCodePage = 0;
}

}  // namespace paypack::platform
