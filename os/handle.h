// Move-only owners for the kernel, file, registry and module handles the
// program holds (the window toolkit adds its GDI and window owners in ui/gdi.h). Each closes its handle
// exactly once, and closing keeps the thread's last error, so a handle released
// while an error is being reported does not overwrite the error's cause.
#pragma once

#include <windows.h>

#include <utility>

namespace os {

template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type h) noexcept : h_(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Type get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Traits::Invalid(); }

    Type release() noexcept { return std::exchange(h_, Traits::Invalid()); }
    void reset(Type h = Traits::Invalid()) noexcept {
        const Type old = std::exchange(h_, h);
        if (old != Traits::Invalid()) {
            const DWORD error = GetLastError();
            Traits::Close(old);
            SetLastError(error);
        }
    }
    // For out-parameters: releases what is held and lends the slot.
    Type* put() noexcept {
        reset();
        return &h_;
    }

private:
    Type h_ = Traits::Invalid();
};

// The traits' two kinds of invalid value.
template <typename T>
struct NullWhenInvalid {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
};
struct InvalidHandleValueWhenInvalid {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

// Events, mutexes, processes, threads, access tokens.
struct KernelHandleTraits : NullWhenInvalid<HANDLE> {
    static void Close(Type h) noexcept { CloseHandle(h); }
};
struct FileHandleTraits : InvalidHandleValueWhenInvalid {  // CreateFileW
    static void Close(Type h) noexcept { CloseHandle(h); }
};
struct FindHandleTraits : InvalidHandleValueWhenInvalid {
    static void Close(Type h) noexcept { FindClose(h); }
};
struct RegKeyTraits : NullWhenInvalid<HKEY> {
    static void Close(Type h) noexcept { RegCloseKey(h); }
};
struct ModuleTraits : NullWhenInvalid<HMODULE> {  // LoadLibraryExW
    static void Close(Type h) noexcept { FreeLibrary(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueKey = UniqueHandle<RegKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;

}  // namespace os
