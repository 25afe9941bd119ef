#include "payload/update/file_sink.h"

#include <algorithm>

namespace payload {

void FileSink::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        // WriteFile takes a 32-bit count; the decoder's blocks are far smaller.
        const DWORD chunk = DWORD(std::min<std::size_t>(count, 0x40000000));
        DWORD written = 0;
        if (!WriteFile(file_, p, chunk, &written, nullptr)) throw EWriteError(GetLastError());
        // A write that took part of the bytes goes on with the rest, so that a
        // full disk fails with its own error code; one that took none would
        // never end.
        if (written == 0) throw EWriteError();
        p += written;
        count -= written;
    }
}

}  // namespace payload
