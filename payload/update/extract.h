// ExtractResource: writes the payload carried in an RCDATA resource of the
// program's own module over a target file, without ever losing the old one.
//
// Order of work, and what a failure at each step leaves behind:
//   1. open the resource and its info record                   EResNotFound; nothing touched
//   2. check that the target could be created or truncated     EFCreateError; target untouched
//      (read-only, hidden and system files are refused, as
//      Windows refuses to create such a file over them)
//   3. decode into the temporary file in the target's folder   EReadError, EWriteError,
//      and check size and CRC-32 against the info record        ECorruptData, out of memory
//   4. flush the temporary file and move it over the target     EWriteError, EFCreateError
//      in one step, retried for a moment while another
//      program (a virus scanner) has the new file open
// On any failure the temporary file is removed and the old target stays as it
// was, byte for byte. A temporary file left by a killed run is removed by the
// next extraction into the same place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/callback.h"

namespace payload {

// Optional watchers of one extraction (a test stops a run at a known point to
// kill it, or holds the new file open where a virus scanner would).
struct ExtractObserver {
    // After each block has reached the temporary file, with the bytes written
    // so far.
    base::Callback<std::uint64_t /*bytesWritten*/> blockWritten;
    // Once the temporary file is complete and closed, just before the final
    // move over the target.
    base::Callback<> beforeMove;
};

// The program's own resources that carry a payload, both of one type: the
// container, and its PayloadInfo record (payload/payload_info.h).
struct PayloadResources {
    std::uint16_t type;
    std::wstring_view container;
    std::wstring_view info;
};

// Every failure throws (see above). The messages carry the resource name and
// the target path exactly as passed. Step 3 writes the file `temporaryName`
// in the target's folder: a name no longer than the target's, so that a
// target path that fits the system's limit leaves room for it.
void ExtractResource(const PayloadResources& resources, std::wstring_view targetPath, std::wstring_view temporaryName,
                     const ExtractObserver& observer = {});

// Where step 3 writes: `temporaryName` in the target's folder.
std::wstring TemporaryPathFor(std::wstring_view targetPath, std::wstring_view temporaryName);

}  // namespace payload
