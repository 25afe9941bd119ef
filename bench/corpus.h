// The benchmark's corpus: real Windows executables, stripped as they would be
// shipped. Either a folder the user names (every file in it), or Wine's PE
// DLLs stripped with MinGW's strip into a cache folder, made once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct CorpusFile {
    std::string name;
    std::vector<std::uint8_t> data;
};

// `folder` empty: build (or reuse) the cache in `cacheDir`. Throws
// std::runtime_error when no corpus can be had.
std::vector<CorpusFile> LoadCorpus(const std::string& folder, const std::string& cacheDir);

}  // namespace bench
