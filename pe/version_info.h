// VS_VERSIONINFO, the block that Explorer's file properties show: read as a
// tree of keyed blocks, edited, and written back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/bytes.h"

namespace pe {

// One block: a key, a value (binary, or a UTF-16 text) and child blocks.
struct VersionBlock {
    std::u16string key;
    bool text = false;  // wType 1
    Bytes value;        // for a text: its UTF-16 code units with the terminating 0
    std::vector<VersionBlock> children;

    VersionBlock* Child(const std::u16string& name);
};

VersionBlock ParseVersionInfo(const Bytes& data);  // throws EBadImage
Bytes SerializeVersionInfo(const VersionBlock& root);

using VersionQuad = std::array<std::uint16_t, 4>;

// What a publisher may set; what is not given stays as the stub has it.
struct VersionEdits {
    std::optional<VersionQuad> fileVersion, productVersion;
    std::optional<std::string> company, product, description, copyright;  // UTF-8
    bool Any() const { return fileVersion || productVersion || company || product || description || copyright; }
};

// "A.B.C.D", each at most 65535; throws base::Exception naming `option` otherwise.
VersionQuad ParseVersionQuad(const std::string& text, const std::string& option);

// Applies the edits to every string table and to the fixed file information
// (FileVersion and ProductVersion set the numbers and the texts).
Bytes EditVersionInfo(const Bytes& data, const VersionEdits& edits);

// A text value as UTF-8, from the first string table; nullopt when absent.
std::optional<std::string> VersionString(const VersionBlock& root, const std::u16string& key);

}  // namespace pe
