// Runs a program as a child process on the host (fork and exec) with chosen
// standard streams and working folder, and collects its exit status and
// output: for testing command-line tools as a user runs them. The tests under
// Wine start theirs with tests/windows/support/process.h's ChildProcess.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

struct PosixResult {
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string out, err;
};

struct PosixCommand {
    std::string program;
    std::vector<std::string> args;
    std::filesystem::path cwd;
    std::string stdinPath = "/dev/null";  // used when stdinFd < 0
    int stdinFd = -1;
    std::string stdoutPath;            // a file to write to (e.g. /dev/full); "" captures
    int stdoutFd = -1;                 // or a descriptor (a terminal)
    std::filesystem::path captureDir;  // where captured output goes
};

class PosixProcess {
public:
    explicit PosixProcess(const PosixCommand& command) : command_(command) {
        outFile_ = command.captureDir / "stdout";
        errFile_ = command.captureDir / "stderr";
        std::filesystem::remove(outFile_);
        std::filesystem::remove(errFile_);
        pid_ = ::fork();
        if (pid_ == 0) Child();
    }
    pid_t pid() const { return pid_; }

    PosixResult Wait() {
        PosixResult r;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        r.out = Slurp(outFile_);
        r.err = Slurp(errFile_);
        return r;
    }

private:
    [[noreturn]] void Child() {
        if (::chdir(command_.cwd.c_str()) != 0) ::_exit(127);
        const int in = command_.stdinFd >= 0 ? command_.stdinFd : ::open(command_.stdinPath.c_str(), O_RDONLY);
        int out = command_.stdoutFd;
        if (out < 0) {
            out = command_.stdoutPath.empty() ? ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                              : ::open(command_.stdoutPath.c_str(), O_WRONLY);
        }
        const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(command_.program.c_str()));
        for (const std::string& a : command_.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(command_.program.c_str(), argv.data());
        ::_exit(127);
    }

    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    PosixCommand command_;
    std::filesystem::path outFile_, errFile_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
