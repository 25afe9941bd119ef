// Byte streams as the decoder sees them: a source it reads from and a sink it
// writes to. A file, a memory block or a Windows resource can stand behind
// either; below them, the sinks that every decoding shares: one that keeps
// nothing and one that counts. Both follow one all-or-nothing contract:
//
//   ReadBuffer(buf, n)   n == 0 does nothing. Otherwise delivers exactly n bytes
//                        from the current position and advances it, or throws
//                        EReadError when fewer are available.
//   WriteBuffer(buf, n)  n == 0 does nothing. Otherwise writes exactly n bytes at
//                        the current position and advances it, or throws
//                        EWriteError when the stream takes fewer (a failed write
//                        counts as none taken).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/callback.h"
#include "base/exception.h"

namespace payload {

// A failed read or write of a file carries the system's error code (a full
// disk, access denied); the decoder's own failures carry none.
class EReadError : public base::Exception {
public:
    explicit EReadError(std::uint32_t systemError = 0) : Exception("ストリームからの読み込みエラー", systemError) {}
};

class EWriteError : public base::Exception {
public:
    explicit EWriteError(std::uint32_t systemError = 0) : Exception("ストリームへの書き込みエラー", systemError) {}
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual void ReadBuffer(void* buffer, std::size_t count) = 0;
    // Bytes left from the current position, when the source can tell (a file,
    // a resource, a memory block); nullopt for a pipe or the like. Lets the
    // decoder refuse an impossible size before allocating for it.
    virtual std::optional<std::uint64_t> Remaining() const { return std::nullopt; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void WriteBuffer(const void* buffer, std::size_t count) = 0;
};

// Keeps nothing: for decoding only to learn what a container holds.
class NullSink final : public ByteSink {
public:
    void WriteBuffer(const void*, std::size_t) override {}
};

// Passes writes through to another sink and counts the bytes it took; tells
// `afterWrite`, when given, the count so far after each write.
class CountingSink final : public ByteSink {
public:
    explicit CountingSink(ByteSink& inner, base::Callback<std::uint64_t> afterWrite = {})
        : inner_(inner), afterWrite_(afterWrite) {}
    void WriteBuffer(const void* buffer, std::size_t count) override {
        inner_.WriteBuffer(buffer, count);
        written_ += count;
        afterWrite_(written_);
    }
    std::uint64_t written() const { return written_; }

private:
    ByteSink& inner_;
    base::Callback<std::uint64_t> afterWrite_;
    std::uint64_t written_ = 0;
};

}  // namespace payload
