#include "payload/update/file_sink.h"

#include <algorithm>

namespace payload {

void FileSink::WriteBuffer(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        // WriteFile takes a 32-bit count; the decoder's blocks are far smaller.
        const DWORD chunk = DWORD(std::min<std::size_t>(count, 0x40000000));
        DWORD written = 0;
        if (!WriteFile(file_, p, chunk, &written, nullptr) || written != chunk) throw EWriteError();
        p += written;
        count -= written;
    }
}

}  // namespace payload
