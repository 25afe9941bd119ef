// paypack's command line: flags in the manner of lz4 and zstd.
#pragma once

#include <string>
#include <vector>

#include "base/exception.h"

namespace paypack {

enum class Mode { Pack, Unpack, Test, List, Help, Version };

struct Options {
    Mode mode = Mode::Pack;
    int level = 0;       // 0: the packer's default
    bool force = false;  // -f
    int verbosity = 1;   // -q 0, default 1, -v 2
    std::string in;      // "-" is standard input
    std::string out;     // "-" is standard output; filled with the default when not given
};

// Throws base::Exception with a one-line reason on a bad command line.
Options ParseArgs(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace paypack
