// ExtractResource: writes the payload carried in an RCDATA resource of the
// program's own module over a target file, without ever losing the old one.
//
// Order of work, and what a failure at each step leaves behind:
//   1. open the resource and its info record ("<name>_INFO")   EResNotFound; nothing touched
//   2. check that the target could be created or truncated     EFCreateError; target untouched
//   3. decode into "<target>.setup-tmp" in the same folder      EReadError, EWriteError,
//      and check size and CRC-32 against the info record        ECorruptData, out of memory
//   4. flush the temporary file and move it over the target     EWriteError, EFCreateError
//      in one step
// On any failure the temporary file is removed and the old target stays as it
// was, byte for byte. A temporary file left by a killed run is removed by the
// next extraction into the same place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace payload {

// Called after each block has reached the temporary file, with the bytes
// written so far.
using BlockWritten = std::function<void(std::uint64_t bytesWritten)>;

// Every failure throws (see above). The messages carry the resource name and
// the target path exactly as passed. `onBlockWritten`, when given, watches the
// writing (a test stops a run there to kill it).
void ExtractResource(std::wstring_view resourceName, std::wstring_view targetPath,
                     const BlockWritten& onBlockWritten = {});

// Where step 3 writes.
std::wstring TemporaryPathFor(std::wstring_view targetPath);

}  // namespace payload
