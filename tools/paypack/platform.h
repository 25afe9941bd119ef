// What paypack needs of the operating system, on POSIX systems and on Windows
// alike: file descriptors for reading and writing, a new file beside OUT,
// moving it over OUT, and removing it when a signal ends the program. Paths are
// UTF-8 everywhere; on Windows they go to the wide-character API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace paypack::platform {

// Opens a file for reading. Throws base::Exception "PATH: reason" (also for
// a directory).
int OpenRead(const std::string& path);
int Close(int fd);  // 0, or -1 with errno

// read(2)/write(2), whole counts at most 1 GiB at a time; -1 with errno.
long Read(int fd, void* buffer, std::size_t count);
long Write(int fd, const void* buffer, std::size_t count);
bool IsTerminal(int fd);
// Standard input and output carry bytes, not text (Windows translates line ends otherwise).
void SetBinary(int fd);

// Bytes from the current position to the end, for a regular file.
std::optional<std::uint64_t> RemainingInFile(int fd);

bool Exists(const std::string& path);
// Creates a new, empty file named `prefix` + six characters in the same
// folder, with the permissions a new file gets; fills `path`. From the moment
// it exists a terminating signal removes it (Ctrl-C; on Windows also
// Ctrl-Break and the console window closed), until ForgetOnSignal: no signal
// falls between the two. -1 with errno.
int CreateUnique(const std::string& prefix, std::string& path);
// Moves `from` over `to`, replacing it. false with errno.
bool MoveOver(const std::string& from, const std::string& to);
void Remove(const std::string& path);

// The text of an errno value.
std::string ErrorText(int error);

// A signal no longer removes the file of CreateUnique: it is gone, or in
// OUT's place.
void ForgetOnSignal();
void InstallSignalHandlers();

// While it lives, paypack's UTF-8 messages show as such on a console: on
// Windows it sets the console's output code page to UTF-8, and puts the old
// one back when it ends and when a signal ends the program; elsewhere it does
// nothing.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

}  // namespace paypack::platform
