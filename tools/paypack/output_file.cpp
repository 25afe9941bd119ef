#include "tools/paypack/output_file.h"

#include <cerrno>

#include "base/exception.h"
#include "tools/paypack/os.h"

namespace paypack {
namespace {

std::string OsError(const std::string& what) { return what + ": " + os::ErrorText(errno); }

}  // namespace

void InstallCleanupOnSignals() { os::InstallSignalHandlers(); }

OutputFile::OutputFile(const std::string& path, bool overwrite) : path_(path), overwrite_(overwrite) {
    if (!overwrite && os::Exists(path)) throw base::Exception(path + ": already exists (use -f to overwrite)");
    const auto slash = path.find_last_of(kSeparators);
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    fd_ = os::CreateUnique(dir + "." + name + ".", temp_);
    if (fd_ < 0) throw base::Exception(OsError(path));
    os::RemoveOnSignal(temp_);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) os::Close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        os::RemoveOnSignal("");
        os::Remove(temp_);
        temp_.clear();
    }
}

void OutputFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (os::Close(fd) != 0) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    // Checked again: OUT may have appeared while we worked.
    if (!overwrite_ && os::Exists(path_)) {
        Discard();
        throw base::Exception(path_ + ": already exists (use -f to overwrite)");
    }
    if (!os::MoveOver(temp_, path_)) {
        const std::string message = OsError(path_);
        Discard();
        throw base::Exception(message);
    }
    os::RemoveOnSignal("");
    temp_.clear();
}

}  // namespace paypack
