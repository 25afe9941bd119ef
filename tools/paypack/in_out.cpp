/*
 * Opens IN and OUT as descriptors, with "-" meaning standard input or output switched to binary,
 * and writes OUT's bytes in one go before committing its temporary file.
 */
#include "tools/paypack/in_out.h"

#include "tools/paypack/file_failure.h"
#include "tools/paypack/platform.h"

namespace paypack {

Input::Input(const std::string& path) : name_(path == "-" ? "(stdin)" : path) {
    if (path == "-") {
        fd_ = 0;
        platform::SetBinary(0);
        return;
    }
    fd_ = platform::OpenRead(path);
    owned_ = true;
}

// Standard input is never closed: only a descriptor that Input opened itself is.
Input::~Input() {
    if (owned_) platform::Close(fd_);
}

Output::Output(const std::string& path, bool force) {
    if (path == "-") {
        name_ = "(stdout)";
    } else {
        file_.emplace(path, force);
        name_ = path;
    }
    if (!file_) platform::SetBinary(1);
    sink_.emplace(file_ ? file_->fd() : 1);
}

void RefuseTerminal(const Options& o, const std::string& what) {
    if (o.out == "-" && platform::IsTerminal(1) && !o.force) {
        throw base::Exception("refusing to write " + what + " to a terminal (use -f to force)");
    }
}

void WriteAndCommit(Output& out, const std::vector<std::uint8_t>& bytes) {
    try {
        out.sink().WriteBuffer(bytes.data(), bytes.size());
    } catch (const payload::EWriteError& e) {
        // The error names OUT and carries the OS text the sink kept; Commit is not reached, so the
        // temporary file is not renamed into place.
        throw FileFailure(out.name(), e.message(), out.sink().failure());
    }
    out.Commit();
}

}  // namespace paypack
