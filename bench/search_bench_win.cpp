// What the automatic search costs over a plain walk of the same tree, under
// Wine, in the drive layouts that scripts/search-bench.sh gives it:
//   search_bench tree      D: holds a generated tree of 22,620 folders
//   search_bench system    D: is shaped like a system drive (about 200,000
//                          folders; bench/system_drive_tree.sh)
//   search_bench links N   C: is the prefix's own drive, whose profile
//                          folders link N times to one home outside it
// For the trees, each run walks the drive
//   1. by a bare recursive FindFirstFileW walk (the reference),
//   2. by the search's walk with nothing done on entering a folder,
//   3. by the dialog's own search (OnSearchClick), as the user runs it;
// the marker lies in the folder the search visits last, so every run walks
// the whole drive and ends with a hit. Then the dialog's search is cancelled
// a few times, at different moments, by a click on "中止" from another
// thread, which times how long the idle look takes to come back.
// For the links, the dialog's search of all of C: (no marker: the not-found
// message comes and is dismissed) and the number of folders it enters.
// Prints the figures side by side; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "install/folder_dialog.h"
#include "install/search.h"
#include "os/handle.h"
#include "product/names.h"
#include "shell/update_window.h"
#include "ui/app.h"

namespace {

const std::wstring kIdle = L"自動検索";
const std::wstring kSearching = L"中止";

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

// The reference: every folder below `path` listed once, nothing else; at the
// drive root `path`, the folders the search passes over there left out too,
// so that both walk the same folders.
void BareWalk(const std::wstring& path, long& folders, bool driveRoot = true) {
    ++folders;
    WIN32_FIND_DATAW entry;
    const os::UniqueFind listing(FindFirstFileW((path + L"\\*.*").c_str(), &entry));
    if (!listing) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!lstrcmpW(entry.cFileName, L".") || !lstrcmpW(entry.cFileName, L"..")) continue;
        if (driveRoot && install::IsNotEnteredAtDriveRoot(entry.cFileName)) continue;
        BareWalk(path + L"\\" + entry.cFileName, folders, false);
    } while (FindNextFileW(listing.get(), &entry));
}

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Best() const { return *std::min_element(values.begin(), values.end()); }
    double Worst() const { return *std::max_element(values.begin(), values.end()); }
    double Mean() const {
        double total = 0;
        for (double v : values) total += v;
        return total / static_cast<double>(values.size());
    }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

// A window's text read without a message: the dialog's thread is busy
// searching and answers messages only now and then.
std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    InternalGetWindowText(window, text, 256);
    return text;
}

// Plays the user beside a running search, from a thread of its own: waits for
// the searching look, clicks "中止" after `cancelAfter` seconds (if not
// negative) and times the idle look's return, and presses the only button of
// the not-found message when it comes. Ends when the search has returned.
struct User {
    HWND searchButton = nullptr;
    DWORD dialogThread = 0;
    double cancelAfter = -1;
    HANDLE searchOver = nullptr;
    double latency = -1;  // seconds; negative: the search ended before the click

    bool Over(DWORD wait = 1) const { return WaitForSingleObject(searchOver, wait) == WAIT_OBJECT_0; }

    static BOOL CALLBACK IsMessage(HWND window, LPARAM found) {
        if (!IsWindowVisible(window) || TextOf(window) != L"情報") return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    HWND NotFoundMessage() const {
        HWND found = nullptr;
        EnumThreadWindows(dialogThread, IsMessage, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    void Run() {
        if (cancelAfter >= 0) {
            while (TextOf(searchButton) != kSearching) {
                if (Over()) return;
            }
            if (Over(static_cast<DWORD>(cancelAfter * 1000))) return;
            const double clicked = Now();
            PostMessageW(searchButton, BM_CLICK, 0, 0);
            while (TextOf(searchButton) != kIdle) {
                if (Over()) return;
            }
            latency = Now() - clicked;
        }
        // Looked for ten times a second, so as to take little from the search.
        double pressed = 0;
        while (!Over(100)) {
            const HWND message = NotFoundMessage();
            if (message && Now() - pressed > 1) {
                PostMessageW(FindWindowExW(message, nullptr, L"Button", nullptr), BM_CLICK, 0, 0);
                pressed = Now();
            }
        }
    }
    static DWORD WINAPI Thread(void* user) {
        static_cast<User*>(user)->Run();
        return 0;
    }
};

struct Search {
    double seconds;
    double cancelLatency;
};

// The dialog's search as a click on "自動検索" runs it, with a user beside
// it who clicks "中止" after `cancelAfter` seconds unless that is negative.
// Leaves the dialog shown and idle.
Search DialogSearch(install::FolderDialog& dialog, double cancelAfter = -1) {
    User user;
    user.cancelAfter = cancelAfter;
    dialog.Show();
    RegDeleteTreeW(HKEY_CURRENT_USER, product::kRecordKey<wchar_t>.text);
    const os::UniqueKernelHandle over(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    user.searchButton = dialog.searchButton->Handle();
    user.dialogThread = GetCurrentThreadId();
    user.searchOver = over.get();
    const os::UniqueKernelHandle thread(CreateThread(nullptr, 0, User::Thread, &user, 0, nullptr));
    const double start = Now();
    dialog.OnSearchClick();
    const double seconds = Now() - start;
    SetEvent(over.get());
    WaitForSingleObject(thread.get(), INFINITE);
    // A hit leaves the searching look: one click restores idle.
    if (dialog.searchButton->Caption() != kIdle) dialog.OnSearchClick();
    dialog.Show();
    return {seconds, user.latency};
}

// The program's two windows, the update window first, as SETUP.EXE makes
// them; the dialog shown.
install::FolderDialog& StartDialog() {
    ui::App().Initialize({product::kFormClass<wchar_t>.text, product::kImageClass<wchar_t>.text});
    shell::UpdateWindow& updateWindow = ui::App().CreateForm<shell::UpdateWindow>();
    install::FolderDialog& dialog = ui::App().CreateForm<install::FolderDialog>();
    updateWindow.SetFolderDialog(dialog);
    dialog.Show();
    return dialog;
}

// A tree on `root`: its figures, then the cancel latency.
int BenchTree(const wchar_t* name, const std::wstring& root, int runs, int cancels) {
    long folders = 0;
    BareWalk(root, folders);  // warms the caches
    bool stop = false;
    std::wstring found;
    std::wstring last;
    install::SearchFolder(root, stop, found, [&last](const std::wstring& folder) { last = folder; });
    if (!found.empty()) {
        std::printf("%ls already holds a marker in %ls\n", root.c_str(), found.c_str());
        return 1;
    }
    const std::wstring marker = last + L"\\" + product::kMarkerFile<wchar_t>.text;
    const os::UniqueFile created(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    install::FolderDialog& folderDialog = StartDialog();

    Figures bare, walk, dialog;
    for (int run = 0; run < runs; ++run) {
        long counted = 0;
        double t = Now();
        BareWalk(root, counted);
        bare.Add(Now() - t);

        stop = false;
        found.clear();
        long entered = 0;
        t = Now();
        install::SearchFolder(root, stop, found, [&entered](const std::wstring&) { ++entered; });
        walk.Add(Now() - t);
        if (entered != counted || found != last) {
            std::printf("walk disagrees: %ld folders, found \"%ls\"\n", entered, found.c_str());
        }

        dialog.Add(DialogSearch(folderDialog).seconds);
        if (folderDialog.FoundDir() != last) {
            std::printf("the dialog's search found \"%ls\"\n", folderDialog.FoundDir().c_str());
        }
    }
    DeleteFileW(marker.c_str());

    // Clicks on "中止" spread over the first half of a search.
    Figures latency;
    for (int i = 0; i < cancels; ++i) {
        const Search s = DialogSearch(folderDialog, (0.1 + 0.4 * i / cancels) * dialog.Best());
        if (s.cancelLatency >= 0) latency.Add(s.cancelLatency);
    }

    std::printf("%ls: %ld folders, %d runs, figures: best / mean seconds\n", name, folders, runs);
    std::printf("  bare FindFirstFileW walk      %8.3f / %8.3f   (reference)\n", bare.Best(), bare.Mean());
    std::printf("  search walk, no status        %8.3f / %8.3f   ratio %.2f\n", walk.Best(), walk.Mean(),
                walk.Best() / bare.Best());
    std::printf("  dialog search (OnSearchClick) %8.3f / %8.3f   ratio %.2f\n", dialog.Best(), dialog.Mean(),
                dialog.Best() / bare.Best());
    std::printf("  per folder: bare walk %.1f us, the dialog's search %.1f us more\n",
                bare.Best() / static_cast<double>(folders) * 1e6,
                (dialog.Best() - bare.Best()) / static_cast<double>(folders) * 1e6);
    if (latency.values.empty()) {
        std::printf("  a click on \"中止\": no search lasted long enough to cancel\n");
    } else {
        std::printf("  a click on \"中止\" until the idle look: median %.1f ms, at most %.1f ms (%zu clicks)\n",
                    latency.Median() * 1e3, latency.Worst() * 1e3, latency.values.size());
    }
    return 0;
}

// The search of all of C:, whose profile links `links` times to one home.
int BenchLinks(int links, int runs) {
    bool stop = false;
    std::wstring found;
    long entered = 0;
    install::SearchFolder(L"C:\\", stop, found, [&entered](const std::wstring&) { ++entered; });
    install::FolderDialog& folderDialog = StartDialog();
    Figures dialog;
    for (int run = 0; run < runs; ++run) dialog.Add(DialogSearch(folderDialog).seconds);
    std::printf(
        "C: with %d of the profile's folders linked to the home: %ld folders entered, dialog search best %.3f s, mean "
        "%.3f s\n",
        links, entered, dialog.Best(), dialog.Mean());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"tree";
    if (mode == L"tree") return BenchTree(L"generated tree on D:\\bench", L"D:\\", 5, 10);
    if (mode == L"system") return BenchTree(L"D: shaped like a system drive", L"D:\\", 2, 5);
    if (mode == L"links" && argc > 2) return BenchLinks(_wtoi(argv[2]), 5);
    std::printf("usage: search_bench tree | system | links N\n");
    return 2;
}
