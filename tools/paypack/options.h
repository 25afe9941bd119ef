// paypack's command line: flags in the manner of lz4 and zstd.
#pragma once

#include <string>
#include <vector>

#include "base/exception.h"
#include "pe/version_info.h"

namespace paypack {

enum class Mode { Pack, Unpack, Test, List, Setup, Inspect, Help, Version };

struct Options {
    Mode mode = Mode::Pack;
    int level = 0;       // 0: the packer's default
    bool force = false;  // -f
    int verbosity = 1;   // -q 0, default 1, -v 2
    std::string in;      // "-" is standard input
    std::string out;     // "-" is standard output; filled with the default when not given
    // -s only: the texts of SETUP.EXE's version information, another stub
    // than the carried one (for tests, and for a stub built elsewhere), and
    // whether IN is a ready container to carry as it is (--container).
    pe::VersionEdits version;
    std::string stub;
    bool container = false;
    // -s only: the executables that SETUP.EXE may replace (--replaces, in the
    // order given); none: any.
    std::vector<std::string> replaces;
};

// Throws base::Exception with a one-line reason on a bad command line.
Options ParseArgs(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace paypack
