// The stub's bytes, included by the assembler from the file the build names
// (PAYPACK_STUB_FILE): no generated source, no tool beyond the compiler.
#include "tools/paypack/stub.h"

#ifdef _WIN32
#define PAYPACK_RODATA ".section .rdata,\"dr\"\n"
#else
#define PAYPACK_RODATA ".section .rodata\n"
#endif

__asm__(PAYPACK_RODATA
        ".balign 16\n"
        "paypack_stub_begin:\n"
        ".incbin \"" PAYPACK_STUB_FILE
        "\"\n"
        "paypack_stub_end:\n"
        ".text\n");

// Asm labels: the same names whatever prefix the target adds to C symbols.
extern "C" const std::uint8_t paypack_stub_begin[] __asm__("paypack_stub_begin");
extern "C" const std::uint8_t paypack_stub_end[] __asm__("paypack_stub_end");

namespace paypack {

std::vector<std::uint8_t> EmbeddedStub() { return {paypack_stub_begin, paypack_stub_end}; }

}  // namespace paypack
