/*
 * Parses the PE headers of a byte buffer and turns pe's parse failure into a FileFailure naming
 * the file and why.
 */
#include "tools/paypack/executable_check.h"

#include "pe/image.h"
#include "tools/paypack/file_failure.h"

namespace paypack {

void RequireExecutable(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& what) {
    try {
        pe::ParseHeaders(bytes);
    } catch (const pe::EBadImage& e) {
        throw FileFailure(name, what + "not a Windows executable", e.message());
    }
}

}  // namespace paypack
