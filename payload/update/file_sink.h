// A sink that writes to an open file handle, which its owner keeps and closes.
#pragma once

#include <windows.h>

#include "payload/stream.h"

namespace payload {

class FileSink final : public ByteSink {
public:
    explicit FileSink(HANDLE file) : file_(file) {}
    // Throws EWriteError, with the system's error code, unless every byte was
    // written (a full disk, a lost network share, ...).
    void WriteBuffer(const void* buffer, std::size_t count) override;

private:
    HANDLE file_;
};

}  // namespace payload
