// A read-only source over a resource of a loaded module: the bytes stay in the
// module's image, so nothing needs releasing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "payload/memory_stream.h"

namespace payload {

class ResourceSource final : public ByteSource {
public:
    // Throws EResNotFound (with the name) when the module holds no resource
    // of that type and name or it cannot be loaded.
    ResourceSource(HMODULE module, std::uint16_t type, std::wstring_view name);

    void ReadBuffer(void* buffer, std::size_t count) override { bytes_.ReadBuffer(buffer, count); }
    std::optional<std::uint64_t> Remaining() const override { return bytes_.Remaining(); }

    const std::uint8_t* Data() const { return bytes_.Data(); }
    std::size_t Size() const { return bytes_.Size(); }

private:
    MemorySource bytes_;
};

// The bytes of a resource of a loaded module, or nullopt when the module
// holds no resource of that type and name or it cannot be loaded.
std::optional<MemorySource> FindResourceBytes(HMODULE module, std::uint16_t type, std::wstring_view name);

}  // namespace payload
