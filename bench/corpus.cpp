#include "bench/corpus.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTargetBytes = 32u << 20;  // about 32 MB of stripped executables

struct Source {
    const char* dir;
    const char* strip;
    const char* tag;  // keeps the 32- and 64-bit copies of one DLL apart
};

const Source kSources[] = {
    {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "x86_64-w64-mingw32-strip", "x64"},
    {"/usr/lib/i386-linux-gnu/wine/i386-windows", "i686-w64-mingw32-strip", "x86"},
};

// DLLs of every kind (UI, shell, runtime, COM, graphics, networking, XML),
// taken first in this order from each source; the largest others fill up to
// the target size.
const char* const kPreferred[] = {"shell32",  "user32",  "kernelbase", "ntdll",    "msvcrt",   "ole32",   "comctl32",
                                  "oleaut32", "wininet", "msxml3",     "d3dx9_43", "gdiplus",  "crypt32", "riched20",
                                  "setupapi", "urlmon",  "dbghelp",    "comdlg32", "advapi32", "gdi32"};

// "d3dx9_43" -> "d3dx", "msvcp140" -> "msvcp": versions of one library.
std::string Family(std::string name) {
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '_'))
        name.pop_back();
    return name;
}

bool RunStrip(const char* strip, const fs::path& from, const fs::path& to) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp(strip, strip, "-o", to.c_str(), from.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BuildCache(const fs::path& cache) {
    // Preferred DLLs of both sources, 64- and 32-bit alternating, then the
    // largest others alternating the same way; one DLL of each family
    // (d3dx9_36 and d3dx9_43 are near copies). Stripped files over 4 MiB are
    // left out: the product ships an executable of about 1.3 MB, and one 9 MB
    // DLL full of resources would outweigh everything else.
    constexpr std::uintmax_t kMaxStripped = 4u << 20;
    std::vector<std::vector<std::pair<const Source*, fs::path>>> preferred, others;
    for (const Source& s : kSources) {
        std::error_code ec;
        if (!fs::is_directory(s.dir, ec)) continue;
        std::vector<fs::path> dlls;
        for (const auto& e : fs::directory_iterator(s.dir, ec)) {
            if (e.path().extension() == ".dll" && e.is_regular_file(ec)) dlls.push_back(e.path());
        }
        std::sort(dlls.begin(), dlls.end(), [](const fs::path& a, const fs::path& b) {
            const auto sa = fs::file_size(a), sb = fs::file_size(b);
            return sa != sb ? sa > sb : a < b;
        });
        auto& mine = preferred.emplace_back();
        for (const char* name : kPreferred) {
            const auto it = std::find_if(dlls.begin(), dlls.end(), [&](const fs::path& p) { return p.stem() == name; });
            if (it != dlls.end()) {
                mine.emplace_back(&s, *it);
                dlls.erase(it);
            }
        }
        auto& rest = others.emplace_back();
        for (const fs::path& p : dlls) rest.emplace_back(&s, p);
    }
    std::vector<std::pair<const Source*, fs::path>> picks;
    for (const auto* lists : {&preferred, &others}) {
        for (std::size_t i = 0;; ++i) {
            bool any = false;
            for (const auto& list : *lists) {
                if (i < list.size()) {
                    picks.push_back(list[i]);
                    any = true;
                }
            }
            if (!any) break;
        }
    }
    if (picks.empty()) throw std::runtime_error("no Wine DLLs found; name a folder of executables with --corpus=DIR");

    const fs::path partial = cache.string() + ".partial";
    fs::remove_all(partial);
    fs::create_directories(partial);
    std::uintmax_t total = 0;
    std::set<std::string> families;
    for (const auto& [source, path] : picks) {
        if (total >= kTargetBytes) break;
        if (!families.insert(source->tag + Family(path.stem().string())).second) continue;
        const fs::path to = partial / (std::string(source->tag) + "-" + path.filename().string());
        if (!RunStrip(source->strip, path, to)) {
            throw std::runtime_error(std::string("cannot run ") + source->strip + " on " + path.string() +
                                     " (package binutils-mingw-w64)");
        }
        if (fs::file_size(to) > kMaxStripped) {
            fs::remove(to);
            continue;
        }
        total += fs::file_size(to);
    }
    fs::remove_all(cache);
    fs::rename(partial, cache);
}

}  // namespace

std::vector<CorpusFile> LoadCorpus(const std::string& folder, const std::string& cacheDir) {
    fs::path dir = folder;
    if (dir.empty()) {
        dir = cacheDir;
        if (!fs::is_directory(dir)) {
            std::fprintf(stderr, "bench: stripping Wine DLLs into %s\n", dir.c_str());
            BuildCache(dir);
        }
    }
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<CorpusFile> files;
    for (const fs::path& p : paths) {
        std::ifstream f(p, std::ios::binary);
        CorpusFile file{p.filename().string(), std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)),
                                                                         std::istreambuf_iterator<char>())};
        if (!file.data.empty()) files.push_back(std::move(file));
    }
    if (files.empty()) throw std::runtime_error("no files in " + dir.string());
    return files;
}

}  // namespace bench
