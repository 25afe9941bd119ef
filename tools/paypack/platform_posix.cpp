/*
 * POSIX side of paypack's platform layer: it opens files for reading, does read and write calls
 * capped at 1 GiB each, reports how much of a file is left, and creates uniquely named temporary
 * files. CreateUnique writes the new file's path into a fixed buffer and raises a flag while
 * SIGINT, SIGTERM and SIGHUP are blocked. A handler installed by InstallSignalHandlers deletes
 * that file if one of these signals comes before ForgetOnSignal clears the flag. The handler only
 * sees the buffer and the flag, so it never allocates.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/exception.h"
#include "tools/paypack/platform.h"

namespace paypack::platform {
namespace {

// The live temporary file's name, for the signal handler: a fixed buffer,
// since the handler may only call async-signal-safe functions.
char g_removePath[4096];
// Set to 1 only after g_removePath holds the whole name, so the handler never unlinks a partly
// copied path.
volatile std::sig_atomic_t g_removeLive = 0;

// After the unlink it restores the default action and raises the signal again, so the process ends
// killed by that signal rather than exiting normally.
extern "C" void RemoveAndDie(int sig) {
    if (g_removeLive) ::unlink(g_removePath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the signals back while it lives: what happens meanwhile happens, for
// them, all at once. errno is kept.
class SignalsHeld {
public:
    // Saves the previous mask in before_, so nested or earlier blocks come back as they were.
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : kSignals) sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() {
        // Saved because sigprocmask may change errno, and CreateUnique's callers read errno after
        // a -1 return that happens while this object is alive.
        const int error = errno;
        sigprocmask(SIG_SETMASK, &before_, nullptr);
        errno = error;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Larger counts are cut to 1 GiB, so Read and Write may move fewer bytes than asked.
constexpr std::size_t kChunk = 1u << 30;

}  // namespace

int OpenRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw base::Exception(path + ": " + ErrorText(errno));
    struct stat st {};
    // open with O_RDONLY succeeds on a directory, so only fstat can catch it. If fstat itself
    // fails, the descriptor is returned as it is.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw base::Exception(path + ": is a directory");
    }
    return fd;
}

int Close(int fd) { return ::close(fd); }
long Read(int fd, void* buffer, std::size_t count) { return long(::read(fd, buffer, std::min(count, kChunk))); }
long Write(int fd, const void* buffer, std::size_t count) { return long(::write(fd, buffer, std::min(count, kChunk))); }
bool IsTerminal(int fd) { return ::isatty(fd) != 0; }
void SetBinary(int) {}

std::optional<std::uint64_t> RemainingInFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Counts from the current offset. A 100-byte file read up to 30 gives 70. An offset past the
    // end gives nullopt rather than a wrapped negative size.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at > st.st_size) return std::nullopt;
    return std::uint64_t(st.st_size - at);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow the link, so a dangling symlink counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

int CreateUnique(const std::string& prefix, std::string& path) {
    std::string pattern = prefix + "XXXXXX";
    // The name and its terminator must fit in g_removePath, so a 4096-character pattern is
    // refused.
    if (pattern.size() >= sizeof g_removePath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // POSIX only lets the umask be read by setting it, so it is set to 0 and then put back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Blocks the signals until return, so a signal that arrives between mkstemp and the flag being
    // set is handled afterwards and still removes the file.
    const SignalsHeld held;
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return -1;
    std::memcpy(g_removePath, pattern.c_str(), pattern.size() + 1);
    g_removeLive = 1;
    // mkstemp makes the file 0600; OUT gets what the umask leaves of 0666.
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        // The file is already gone, so the handler must not try to remove it again.
        g_removeLive = 0;
        errno = error;
        return -1;
    }
    path = pattern;
    return fd;
}

bool MoveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
void Remove(const std::string& path) { ::unlink(path.c_str()); }
std::string ErrorText(int error) { return std::strerror(error); }

void ForgetOnSignal() { g_removeLive = 0; }

void InstallSignalHandlers() {
    for (int sig : kSignals) std::signal(sig, RemoveAndDie);
}

// A terminal takes UTF-8 as it comes.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace paypack::platform
