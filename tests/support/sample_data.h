// Inputs for packer tests: zeros, text-like bytes, random bytes, real
// executables from the machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

inline Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    Bytes b(n);
    for (auto& x : b) x = std::uint8_t(engine());
    return b;
}

// A random block of `period` bytes repeated up to n bytes: matches at exactly
// that distance.
inline Bytes Periodic(std::size_t period, std::size_t n, unsigned seed) {
    const Bytes block = RandomBytes(period, seed);
    Bytes out;
    while (out.size() < n) out.insert(out.end(), block.begin(), block.end());
    out.resize(n);
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Words drawn from a small vocabulary with a skewed choice: repeats at every
// distance and length, as in real text.
inline Bytes TextBytes(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {"the ",    "payload ",   "container ",  "decoder ",  "window ",  "flush ",
                                         "of ",     "and ",       "token ",      "match ",    "literal ", "run ",
                                         "stream ", "header ",    "game ",       "folder ",   "update ",  "a ",
                                         "is ",     "to ",        "executable ", "distance ", "length ",  "byte ",
                                         "\n",      "SETUP.EXE ", "registry ",   "value ",    ", ",       ". "};
    std::mt19937 engine(seed);
    std::geometric_distribution<int> pick(0.15);
    Bytes b;
    b.reserve(n + 16);
    while (b.size() < n) {
        const char* w = kWords[std::min<int>(pick(engine), std::size(kWords) - 1)];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    b.resize(n);
    return b;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A few real executables of the machine, largest first up to `count`: Wine's
// PE DLLs when Wine is installed, else ELF programs from /usr/bin. Empty when
// neither exists.
inline std::vector<std::filesystem::path> RealExecutables(std::size_t count, std::uintmax_t maxSize) {
    namespace fs = std::filesystem;
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/bin"}) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<std::pair<std::uintmax_t, fs::path>> found;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
            const auto size = e.file_size(ec);
            if (!ec && size > 0 && size <= maxSize) found.emplace_back(size, e.path());
        }
        if (found.empty()) continue;
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<fs::path> paths;
        for (std::size_t k = 0; k < found.size() && paths.size() < count; ++k) paths.push_back(found[k].second);
        return paths;
    }
    return {};
}

}  // namespace testsupport
