// ExtractResource: writes the payload carried in an RCDATA resource of the
// program's own module over a target file, without ever losing the old one.
//
// Order of work, and what a failure at each step leaves behind:
//   1. open the resource, its info record and, if the module   EResNotFound, ECorruptData (a
//      holds one, its AcceptedOriginals record                  damaged record); nothing touched
//   2. remove a temporary file left by a killed run; check      EFCreateError; target untouched
//      that the target could be created or truncated
//      (hidden and system files are refused, as Windows
//      refuses to create such a file over them; a read-only
//      one is opened for reading), and keep it open with no
//      sharing; the open is retried for a moment while
//      another program has the target open
//   3. with an AcceptedOriginals record: read the target         EReadError; target untouched
//      through that handle and stop, writing nothing, unless
//      it is one of the accepted originals (see Extracted)
//   4. create the temporary file in the target's folder, as a   EFCreateError
//      new file: a name that reappeared since step 2 (a link
//      planted by another program) makes this fail rather
//      than write through it; retried as the open of step 2
//   5. decode into it and check size and CRC-32 against the     EReadError, EWriteError,
//      info record                                              ECorruptData, out of memory
//   6. flush the temporary file and move it over the target     EWriteError, EFCreateError
//      in one step, retried for a moment while another
//      program (a virus scanner) has the new file open; a
//      read-only target's attribute is lifted for the move
//      and put back on the new file (on the old one when the
//      move fails)
// On any failure the temporary file is removed and the old target stays as it
// was, byte for byte, its attributes too. The errors carry the system's error
// code of the call that failed; the target held open by another program (the
// running game) adds a line saying what to do, a hidden or system target one
// naming the attribute, and a refused access in the game folder when the
// program runs without an administrator's rights one saying how to get past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/callback.h"
#include "os/elevation.h"

namespace payload {

// Optional watchers of one extraction (a test stops a run at a known point to
// kill it, or holds the new file open where a virus scanner would; the update
// window learns whether a failure came before anything was written).
struct ExtractObserver {
    // After each block has reached the temporary file, with the bytes written
    // so far.
    base::Callback<std::uint64_t /*bytesWritten*/> blockWritten;
    // After a leftover temporary file has been removed and the target
    // checked, just before the temporary file is created: a failure before
    // this has written nothing.
    base::Callback<> beforeCreate;
    // Once the temporary file is complete and closed, just before the final
    // move over the target.
    base::Callback<> beforeMove;
};

// The program's own resources that carry a payload, all of one type: the
// container, its PayloadInfo record (payload/payload_info.h) and the
// AcceptedOriginals record (payload/originals.h), which the module may lack.
struct PayloadResources {
    std::uint16_t type;
    std::wstring_view container;
    std::wstring_view info;
    std::wstring_view originals;
};

// What an extraction that did not fail did.
enum class Extracted {
    Written,        // the target now holds the payload
    AlreadyThere,   // the target is the carried executable already: nothing written
    NotAnOriginal,  // the target is missing or none of the accepted originals: nothing written
};

// Whether the program runs elevated; asked only when the game folder refuses
// access, to say whether starting it as administrator would help.
using ElevationCheck = bool (*)();

// Every failure throws (see above). The messages carry the resource name and
// the target path exactly as passed. Step 5 writes the file `temporaryName`
// in the target's folder: a name no longer than the target's, so that a
// target path that fits the system's limit leaves room for it.
// Without an AcceptedOriginals record in the module, whatever the target
// holds is replaced (the result is always Written).
Extracted ExtractResource(const PayloadResources& resources, std::wstring_view targetPath,
                          std::wstring_view temporaryName, const ExtractObserver& observer = {},
                          ElevationCheck elevated = os::ProcessIsElevated);

// Where step 5 writes: `temporaryName` in the target's folder.
std::wstring TemporaryPathFor(std::wstring_view targetPath, std::wstring_view temporaryName);

}  // namespace payload
