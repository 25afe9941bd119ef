/*
 * Starts and watches child processes for the tests. ChildProcess builds a quoted command line and
 * an environment block, calls CreateProcessW and owns the process handle, and it kills a child
 * that is still running when it is destroyed. WaitUntil polls a condition every 10 ms until a
 * deadline. RunToEnd pairs a ChildProcess with a delete-on-close temporary file that receives the
 * child's standard output and error, waits for the child to exit, then reads the file back from
 * its start. StartIdle hands over a windowed program only after its start-up has settled.
 */
#include "tests/windows/support/process.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "os/unicode.h"

namespace testsupport {
namespace {

// Copies this process's environment string by string, each with its terminator, then appends each
// `extra` entry the same way and adds one more L'\0' to end the block. Example: A=1 plus extra B=2
// gives "A=1\0B=2\0\0". A name that already exists is appended as a second entry, not replaced.
// When GetEnvironmentStringsW returns null, the block holds only the extra entries.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& extra) {
    std::vector<wchar_t> block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) block.insert(block.end(), p, p + wcslen(p) + 1);
        FreeEnvironmentStringsW(env);
    }
    for (const auto& e : extra) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
    block.push_back(L'\0');
    return block;
}

}  // namespace

// `done` is checked before the clock, so a condition that is already true returns true even with a
// zero deadline. After each 10 ms sleep it is checked again, and false comes only after a check
// that falls past the end time.
bool WaitUntil(const std::function<bool()>& done, Duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& args,
                           const std::vector<std::wstring>& extraEnvironment, const std::wstring& folder,
                           HANDLE output) {
    // The exe path is quoted so that spaces in it do not split the child's argv[0]; `args` is
    // appended exactly as given.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty()) commandLine += L" " + args;
    std::vector<wchar_t> environment = EnvironmentWith(extraEnvironment);
    // Only ERROR_INTERNAL_ERROR is retried, with four attempts in all and 200 ms between them; the
    // command line is copied afresh for each attempt.
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // With an output handle, the child's standard input is this process's, and its output and
        // error both go to `output`. Handles are inherited only in that case, because
        // bInheritHandles is `output != nullptr`.
        if (output) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = output;
            si.hStdError = output;
        }
        PROCESS_INFORMATION pi{};
        std::wstring line = commandLine;  // CreateProcessW may write into it
        if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, output != nullptr, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
            // The thread handle is not needed and is closed at the end of this scope; only the
            // process handle is kept.
            const os::UniqueKernelHandle thread(pi.hThread);
            process_.reset(pi.hProcess);
            id_ = pi.dwProcessId;
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts)
            throw std::runtime_error("cannot start " + os::Narrow(exe) + " (error " + std::to_string(error) + ")");
        std::fprintf(stderr, "note: %s died while starting (error %lu); starting it again\n", os::Narrow(exe).c_str(),
                     static_cast<unsigned long>(error));
        Sleep(200);
    }
}

ChildProcess::~ChildProcess() {
    // process_ is checked first, so an object without a handle is neither waited on nor killed.
    if (process_ && Running()) Kill();
}

// This is a zero-timeout wait: WAIT_TIMEOUT means the process is not yet signalled. Any other
// result, including a failed wait, counts as not running.
bool ChildProcess::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> ChildProcess::WaitForExit(Duration deadline) const {
    // The deadline's count is passed as milliseconds. A timeout or a failed wait gives nullopt,
    // and the code stays 0 if GetExitCodeProcess fails.
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::WaitForInputIdle() const { ::WaitForInputIdle(process_.get(), 10000); }

void ChildProcess::Kill() {
    // The child ends with exit code 99, and the wait of up to 5 s means it has usually ended by
    // the time Kill returns.
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 5000);
}

ChildProcess StartIdle(const std::wstring& exe, const std::wstring& folder) {
    // The child is returned only after WaitForInputIdle, which gives up after 10 s and returns
    // either way.
    ChildProcess child(exe, L"", {}, folder);
    child.WaitForInputIdle();
    return child;
}

Finished RunToEnd(const std::wstring& exe, const std::wstring& args, const std::wstring& folder, Duration deadline) {
    // A file rather than a pipe: nothing to drain while the child runs, and the
    // file goes away with the last handle. Outside `folder`, whose contents
    // the tests compare.
    wchar_t temp[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // GetTempFileNameW with unique number 0 creates an empty file under a new name. CREATE_ALWAYS
    // below reopens that same file, now with delete-on-close.
    if (!GetTempPathW(MAX_PATH + 1, temp) || !GetTempFileNameW(temp, L"out", 0, name))
        throw std::runtime_error("cannot name a file for the output of " + os::Narrow(exe));
    // bInheritHandle TRUE lets CreateProcessW pass this handle to the child, which happens because
    // the handle is non-null.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const os::UniqueFile output(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inherit, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!output) throw std::runtime_error("cannot create a file for the output of " + os::Narrow(exe));
    ChildProcess child(exe, args, {}, folder, output.get());
    Finished finished;
    const std::optional<DWORD> code = child.WaitForExit(deadline);
    // Throwing here unwinds `child`, whose destructor kills it if it is still running.
    if (!code) throw std::runtime_error(os::Narrow(exe) + " did not end in time");
    finished.exitCode = *code;
    // The child's writes moved the shared file position; read from the start.
    SetFilePointer(output.get(), 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(output.get(), buffer, sizeof buffer, &got, nullptr) && got) finished.output.append(buffer, got);
    return finished;
}

}  // namespace testsupport
