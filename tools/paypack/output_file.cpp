#include "tools/paypack/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/exception.h"

namespace paypack {
namespace {

// The live temporary file's name, for the signal handler: a fixed buffer,
// since the handler may only call async-signal-safe functions.
char g_tempPath[4096];
volatile std::sig_atomic_t g_tempLive = 0;

extern "C" void RemoveTempAndDie(int sig) {
    if (g_tempLive) ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string OsError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

void InstallCleanupOnSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, RemoveTempAndDie);
}

OutputFile::OutputFile(const std::string& path, bool overwrite) : path_(path), overwrite_(overwrite) {
    if (!overwrite && Exists(path)) throw base::Exception(path + ": already exists (use -f to overwrite)");
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + name + ".XXXXXX";
    if (temp_.size() >= sizeof g_tempPath) throw base::Exception(path + ": path too long");

    std::string pattern = temp_;
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw base::Exception(OsError(path));
    temp_ = pattern;
    std::memcpy(g_tempPath, temp_.c_str(), temp_.size() + 1);
    g_tempLive = 1;

    // mkstemp makes the file 0600; OUT gets what the umask leaves of 0666.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) {
        const std::string message = OsError(path);
        Discard();
        throw base::Exception(message);
    }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        g_tempLive = 0;
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void OutputFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    // Checked again: OUT may have appeared while we worked.
    if (!overwrite_ && Exists(path_)) {
        Discard();
        throw base::Exception(path_ + ": already exists (use -f to overwrite)");
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    g_tempLive = 0;
    temp_.clear();
}

}  // namespace paypack
