// The output of paypack: a temporary file beside OUT that becomes OUT only
// when everything was written. Whatever fails before Commit (bad input, a
// corrupt container, a full disk, Ctrl-C) leaves neither OUT nor the
// temporary file behind.
#pragma once

#include <string>

namespace paypack {

class OutputFile {
public:
    // Refuses an existing OUT unless `overwrite`; creates ".NAME.XXXXXX" in
    // OUT's folder with the permissions a new file would get.
    OutputFile(const std::string& path, bool overwrite);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Closes the temporary file (a failed close means lost data) and renames
    // it to OUT.
    void Commit();

private:
    void Discard() noexcept;
#ifdef _WIN32
    static constexpr const char* kSeparators = "/\\:";
#else
    static constexpr const char* kSeparators = "/";
#endif

    std::string path_;
    std::string temp_;
    bool overwrite_;
    int fd_ = -1;
};

// Removes the temporary file of the live OutputFile when SIGINT, SIGTERM or
// SIGHUP ends the program (on Windows: Ctrl-C, Ctrl-Break or the console
// window closed).
void InstallCleanupOnSignals();

}  // namespace paypack
