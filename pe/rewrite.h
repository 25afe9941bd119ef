// Writes a new resource section into a PE image, as the Windows API's
// EndUpdateResource does, without Windows: the rest of the file stays byte
// for byte, except the header fields that describe the section's size and the
// checksum. A certificate table (an Authenticode signature) is dropped, since
// any change invalidates it.
#pragma once

#include "pe/bytes.h"
#include "pe/resources.h"

namespace pe {

struct RewriteResult {
    Bytes file;
    bool droppedSignature = false;
};

// Throws EBadImage when the image cannot be rewritten safely: the resource
// section is followed by sections other than the base relocations, data
// other than a signature follows the last section, or the headers are
// malformed.
RewriteResult ReplaceResources(const Bytes& file, const ResourceSet& resources);

}  // namespace pe
