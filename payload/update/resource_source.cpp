#include "payload/update/resource_source.h"

#include <string>

#include "os/unicode.h"
#include "payload/update/errors.h"

namespace payload {
namespace {

struct Located {
    const std::uint8_t* data;
    std::size_t size;
};

Located Locate(HMODULE module, std::uint16_t type, std::wstring_view name) {
    const std::wstring z(name);
    HRSRC info = FindResourceW(module, z.c_str(), MAKEINTRESOURCEW(type));
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) throw EResNotFound(os::Narrow(name));
    return {static_cast<const std::uint8_t*>(data), SizeofResource(module, info)};
}

}  // namespace

ResourceSource::ResourceSource(HMODULE module, std::uint16_t type, std::wstring_view name) : bytes_(nullptr, 0) {
    const Located found = Locate(module, type, name);
    data_ = found.data;
    size_ = found.size;
    bytes_ = MemorySource(data_, size_);
}

}  // namespace payload
