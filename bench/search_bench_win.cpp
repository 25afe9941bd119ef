// What the automatic search costs over a plain walk of the same tree, under
// Wine: a generated tree of 22,620 folders on D: (the only fixed drive of the
// layout the test script gives it), walked
//   1. by a bare recursive FindFirstFileW walk (the reference),
//   2. by the search's walk with nothing done on entering a folder,
//   3. by the dialog's own search (Button1Click): status line, repaint and
//      message pass on entering each folder, as the user runs it.
// The marker lies in the folder the walk visits last, so every run walks the
// whole tree and ends with a hit. Prints the figures side by side; asserts
// nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "install/Unit3.h"
#include "install/search.h"
#include "os/handle.h"
#include "product/names.h"
#include "shell/Unit1.h"
#include "ui/app.h"

namespace {

constexpr int kFanout = 12;
constexpr int kDepth = 4;  // 12 + 144 + 1728 + 20736 folders
const std::wstring kRoot = L"D:\\bench";

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

void MakeTree(const std::wstring& folder, int depth) {
    CreateDirectoryW(folder.c_str(), nullptr);
    if (depth == 0) {
        const os::UniqueFile file(
            CreateFileW((folder + L"\\data.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return;
    }
    for (int i = 0; i < kFanout; ++i) MakeTree(folder + L"\\f" + std::to_wstring(i), depth - 1);
}

// The reference: every folder below `path` listed once, nothing else.
void BareWalk(const std::wstring& path, long& folders, std::wstring& last) {
    ++folders;
    last = path;
    WIN32_FIND_DATAW entry;
    const os::UniqueFind listing(FindFirstFileW((path + L"\\*.*").c_str(), &entry));
    if (!listing) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!lstrcmpW(entry.cFileName, L".") || !lstrcmpW(entry.cFileName, L"..")) continue;
        BareWalk(path + L"\\" + entry.cFileName, folders, last);
    } while (FindNextFileW(listing.get(), &entry));
}

struct Figures {
    double best = 1e30, total = 0;
    int runs = 0;
    void Add(double seconds) {
        best = std::min(best, seconds);
        total += seconds;
        ++runs;
    }
    double Mean() const { return total / runs; }
};

}  // namespace

int wmain() {
    if (GetFileAttributesW((kRoot + L"\\complete").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("generating %d levels of %d folders under D:\\bench ...\n", kDepth, kFanout);
        MakeTree(kRoot, kDepth);
        const os::UniqueFile complete(
            CreateFileW((kRoot + L"\\complete").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }

    long folders = 0;
    std::wstring last;
    BareWalk(L"D:\\", folders, last);  // warms the caches and finds the last folder in walk order
    const std::wstring marker = last + L"\\" + product::kMarkerFile<wchar_t>.text;
    const os::UniqueFile created(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    ui::App().Initialize({product::kFormClass<wchar_t>.text, product::kImageClass<wchar_t>.text});
    ui::App().CreateForm(Form1);
    ui::App().CreateForm(Form3);
    Form3->Show();

    constexpr int kRuns = 5;
    Figures bare, walk, dialog;
    for (int run = 0; run < kRuns; ++run) {
        long counted = 0;
        std::wstring ignored;
        double t = Now();
        BareWalk(L"D:\\", counted, ignored);
        bare.Add(Now() - t);

        bool stop = false;
        std::wstring found;
        long entered = 0;
        t = Now();
        install::SearchFolder(L"D:\\", stop, found, [&](const std::wstring&) { ++entered; });
        walk.Add(Now() - t);
        if (entered != counted || found.empty()) {
            std::printf("walk disagrees: %ld folders, found \"%ls\"\n", entered, found.c_str());
        }

        RegDeleteTreeW(HKEY_CURRENT_USER, product::kRecordKey<wchar_t>.text);
        Form3->Show();
        t = Now();
        Form3->Button1Click();
        dialog.Add(Now() - t);
        if (FoundDir.empty()) std::printf("the dialog's search found nothing\n");
        Form3->Button1Click();  // the hit left the searching look: one click restores idle
    }

    const double perFolderStatus = (dialog.best - walk.best) / static_cast<double>(folders);
    std::printf("folders: %ld (tree under D:\\bench), runs: %d, figures: best / mean seconds\n", folders, kRuns);
    std::printf("  bare FindFirstFileW walk      %8.3f / %8.3f   (reference)\n", bare.best, bare.Mean());
    std::printf("  search walk, no status        %8.3f / %8.3f   ratio %.2f\n", walk.best, walk.Mean(),
                walk.best / bare.best);
    std::printf("  dialog search (Button1Click)  %8.3f / %8.3f   ratio %.2f\n", dialog.best, dialog.Mean(),
                dialog.best / bare.best);
    std::printf("  per folder: bare walk %.1f us, status line and message pass %.1f us\n",
                bare.best / static_cast<double>(folders) * 1e6, perFolderStatus * 1e6);
    DeleteFileW(marker.c_str());
    return 0;
}
