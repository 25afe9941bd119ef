/*
 * Finds a resource of a loaded module by type and name and hands out its bytes in place as a
 * MemorySource. FindResourceBytes gives nullopt when the resource is missing or cannot be loaded,
 * and ResourceSource's constructor turns that into EResNotFound.
 */
#include "payload/update/resource_source.h"

#include <string>

#include "payload/update/errors.h"

namespace payload {
namespace {

MemorySource Locate(HMODULE module, std::uint16_t type, std::wstring_view name) {
    auto bytes = FindResourceBytes(module, type, name);
    if (!bytes) throw EResNotFound(name);
    return *bytes;
}

}  // namespace

std::optional<MemorySource> FindResourceBytes(HMODULE module, std::uint16_t type, std::wstring_view name) {
    // FindResourceW needs a zero-terminated name, which a string_view does not promise.
    const std::wstring z(name);
    HRSRC info = FindResourceW(module, z.c_str(), MAKEINTRESOURCEW(type));
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    return MemorySource(data, SizeofResource(module, info));
}

ResourceSource::ResourceSource(HMODULE module, std::uint16_t type, std::wstring_view name)
    : bytes_(Locate(module, type, name)) {}

}  // namespace payload
