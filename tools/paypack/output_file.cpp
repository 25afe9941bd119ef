/*
 * Creates OUT's temporary file beside it, then either renames it over OUT in Commit or closes and
 * removes it in Discard, which the destructor calls. Commit clears temp_ once the rename succeeds,
 * so the destructor's Discard then has nothing to remove. Signal cleanup is dropped through
 * ForgetOnSignal on both paths.
 */
#include "tools/paypack/output_file.h"

#include <cerrno>

#include "base/exception.h"
#include "tools/paypack/platform.h"

namespace paypack {
namespace {

std::string OsError(const std::string& what) { return what + ": " + platform::ErrorText(errno); }

}  // namespace

void InstallCleanupOnSignals() { platform::InstallSignalHandlers(); }

OutputFile::OutputFile(const std::string& path, bool overwrite) : path_(path), overwrite_(overwrite) {
    if (!overwrite && platform::Exists(path)) throw base::Exception(path + ": already exists (use -f to overwrite)");
    const auto slash = path.find_last_of(kSeparators);
    // For "out/game.yb", dir is "out/" and the prefix passed on is "out/.game.yb."; CreateUnique
    // adds six characters.
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    fd_ = platform::CreateUnique(dir + "." + name + ".", temp_);
    if (fd_ < 0) throw base::Exception(OsError(path));
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) platform::Close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        // Removed, then forgotten: a signal between the two finds nothing to remove.
        platform::Remove(temp_);
        platform::ForgetOnSignal();
        temp_.clear();
    }
}

void OutputFile::Commit() {
    const int fd = fd_;
    // fd_ is cleared before the close, so a Discard on any failure below does not close the
    // descriptor a second time.
    fd_ = -1;
    if (platform::Close(fd) != 0) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    // Checked again: OUT may have appeared while we worked.
    if (!overwrite_ && platform::Exists(path_)) {
        Discard();
        throw base::Exception(path_ + ": already exists (use -f to overwrite)");
    }
    if (!platform::MoveOver(temp_, path_)) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    platform::ForgetOnSignal();
    temp_.clear();
}

}  // namespace paypack
