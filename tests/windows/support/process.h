// Child processes for tests that run a real program under Wine.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "os/handle.h"
#include "tests/windows/support/wait.h"

namespace testsupport {

class ChildProcess {
public:
    // Starts `exe` with `args` in `folder` (empty: this process's current
    // folder); `extraEnvironment` ("NAME=value") is added to this process's
    // environment for the child only. Throws std::runtime_error naming `exe`.
    //
    // Wine now and then loses a child before its first instruction: the Unix
    // process dies during start-up and CreateProcessW fails with
    // ERROR_INTERNAL_ERROR in a few milliseconds, though nothing of the program
    // has run. That failure is retried a few times; every other one is not.
    //
    // `output`, when given, is an inheritable handle that receives the child's
    // standard output and standard error (a console program's messages).
    explicit ChildProcess(const std::wstring& exe, const std::wstring& args = L"",
                          const std::vector<std::wstring>& extraEnvironment = {}, const std::wstring& folder = L"",
                          HANDLE output = nullptr);
    ChildProcess(ChildProcess&&) = default;
    ~ChildProcess();  // kills a child that is still running

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    bool Running() const;
    // The exit code once the child has ended within `deadline`.
    std::optional<DWORD> WaitForExit(Duration deadline = kDeadline) const;
    // Until the child waits for input with nothing pending: a program with
    // windows has shown its first one (at most 10 s).
    void WaitForInputIdle() const;
    void Kill();

private:
    os::UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// A program with windows, started and idle: its start-up (the single-instance
// guard, the first window) is done.
ChildProcess StartIdle(const std::wstring& exe, const std::wstring& folder = L"");

// A console program run to its end in `folder` (empty: this process's current
// folder), and what it wrote to standard output and error, in one stream as a
// console shows them. Throws std::runtime_error when it does not end within
// `deadline`.
struct Finished {
    DWORD exitCode = 0;
    std::string output;  // the bytes as written
};
Finished RunToEnd(const std::wstring& exe, const std::wstring& args, const std::wstring& folder = L"",
                  Duration deadline = kDeadline);

}  // namespace testsupport
