// IN and OUT as the command line names them: a path, or "-" for standard
// input and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/paypack/file_stream.h"
#include "tools/paypack/options.h"
#include "tools/paypack/output_file.h"

namespace paypack {

// IN, opened for reading; "-" is standard input, left open.
class Input {
public:
    explicit Input(const std::string& path);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
};

// OUT: a temporary file renamed into place, or standard output.
class Output {
public:
    Output(const std::string& path, bool force);
    FileSink& sink() { return *sink_; }
    const std::string& name() const { return name_; }
    void Commit() {
        if (file_) file_->Commit();
    }

private:
    std::optional<OutputFile> file_;
    std::optional<FileSink> sink_;
    std::string name_;
};

// Binary output goes to a terminal only when forced: throws otherwise.
void RefuseTerminal(const Options& o, const std::string& what);

// All of `bytes` into OUT, then OUT in its place.
void WriteAndCommit(Output& out, const std::vector<std::uint8_t>& bytes);

}  // namespace paypack
