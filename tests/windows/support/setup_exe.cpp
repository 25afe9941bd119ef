/*
 * Reads built programs from the outside. It turns command-line paths from CTest into Windows
 * paths, and it loads resources and version texts from a program file without running it.
 * CarriedGame fetches SETUP.EXE's payload resource through ResourceOf and runs it through the
 * payload decoder into memory.
 */
#include "tests/windows/support/setup_exe.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "os/handle.h"
#include "os/unicode.h"
#include "payload/decoder.h"
#include "payload/memory_stream.h"
#include "product/names.h"

namespace testsupport {

std::vector<std::wstring> PathArguments(int argc, wchar_t** argv, int count, const char* usage) {
    // argc includes the program name, so `count` paths need argc == count + 1. Each path is
    // converted from its host form, except "-", which becomes an empty string.
    if (argc != count + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        std::exit(2);
    }
    std::vector<std::wstring> paths;
    for (int i = 1; i < argc; ++i)
        paths.push_back(std::wstring(argv[i]) == L"-" ? std::wstring() : FromHostPath(os::Narrow(argv[i])));
    return paths;
}

Bytes ResourceOf(const std::wstring& program, const wchar_t* name, const wchar_t* type) {
    const os::UniqueModule module(
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    // When the load fails, `module` is empty and no lookup is made; a missing resource likewise
    // returns empty Bytes.
    const HRSRC info = module ? FindResourceW(module.get(), name, type) : nullptr;
    if (!info) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module.get(), info)));
    return Bytes(data, data + SizeofResource(module.get(), info));
}

std::wstring VersionText(const std::wstring& program, const wchar_t* key) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<BYTE> block(size);
    // A zero size or a failed read of the version block yields an empty string.
    if (!size || !GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return L"";
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
    return VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) && text ? text : L"";
}

Bytes CarriedGame(const std::wstring& setupExe) {
    const Bytes container =
        ResourceOf(setupExe, product::kPayloadResource<wchar_t>.text, MAKEINTRESOURCEW(product::kPayloadResourceType));
    payload::MemorySource source(container);
    payload::VectorSink decoded;
    // The whole resource is decoded into memory; an empty container is passed on to the decoder as
    // it is.
    payload::DecodePayload(source, decoded);
    return decoded.bytes;
}

}  // namespace testsupport
