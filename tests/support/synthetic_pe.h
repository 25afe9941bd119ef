// Small PE images made in memory for the resource writer's tests: headers,
// a .text section, a .rsrc section laid out from a resource set (or given
// byte for byte), and optionally a .reloc section behind it, as MinGW's
// linker arranges them.
#pragma once

#include <cstdint>
#include <vector>

#include "pe/bytes.h"
#include "pe/resources.h"

namespace testsupport {

struct SyntheticPeLayout {
    bool pe32Plus = false;
    bool withReloc = true;
    static constexpr std::uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000, kPe = 0x80;
};

// Offsets of the fields in the images below.
struct SyntheticPeOffsets {
    std::size_t optional, checksum, sizeOfImage, sizeOfInitializedData, directories, sectionTable;
};

inline SyntheticPeOffsets OffsetsOf(bool pe32Plus) {
    const std::size_t optional = SyntheticPeLayout::kPe + 24;
    const std::size_t directories = optional + (pe32Plus ? 112 : 96);
    return {optional, optional + 64, optional + 56, optional + 8, directories, directories + 16 * 8};
}

// An image whose resource section, mapped at 0x2000, holds `rsrc` as it is.
inline pe::Bytes MakeSyntheticPeWithSection(const SyntheticPeLayout& layout, const pe::Bytes& rsrc) {
    using pe::Put16;
    using pe::Put32;
    const SyntheticPeOffsets o = OffsetsOf(layout.pe32Plus);
    const std::uint32_t fa = SyntheticPeLayout::kFileAlignment, sa = SyntheticPeLayout::kSectionAlignment;
    const std::uint16_t sectionCount = layout.withReloc ? 3 : 2;
    pe::Bytes f(0x400, 0);
    f[0] = 'M', f[1] = 'Z';
    Put32(f, 0x3C, SyntheticPeLayout::kPe);
    Put32(f, SyntheticPeLayout::kPe, 0x00004550);
    Put16(f, SyntheticPeLayout::kPe + 4, layout.pe32Plus ? 0x8664 : 0x014C);
    Put16(f, SyntheticPeLayout::kPe + 6, sectionCount);
    Put16(f, SyntheticPeLayout::kPe + 20, std::uint16_t(o.sectionTable - o.optional));
    Put16(f, SyntheticPeLayout::kPe + 22, 0x0102);
    Put16(f, o.optional, layout.pe32Plus ? 0x20B : 0x10B);
    Put32(f, o.optional + 16, 0x1000);  // entry point
    Put32(f, o.optional + 32, sa);
    Put32(f, o.optional + 36, fa);
    Put32(f, o.optional + 60, 0x400);  // SizeOfHeaders
    Put16(f, o.optional + 68, 2);      // GUI subsystem
    Put32(f, o.directories - 4, 16);   // NumberOfRvaAndSizes

    struct Part {
        const char* name;
        pe::Bytes data;
        std::uint32_t flags;
    };
    pe::Bytes text(0x234);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = std::uint8_t(i * 7 + 1);
    // One block of base relocations for the .text page.
    pe::Bytes reloc;
    pe::Append32(reloc, 0x1000);
    pe::Append32(reloc, 12);
    pe::Append16(reloc, std::uint16_t((layout.pe32Plus ? 10 : 3) << 12 | 0x10));
    pe::Append16(reloc, 0);
    std::vector<Part> parts = {{".text", text, 0x60000020}, {".rsrc", rsrc, 0x40000040}};
    if (layout.withReloc) parts.push_back({".reloc", reloc, 0x42000040});

    std::uint32_t rva = 0x1000, initialized = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t h = o.sectionTable + 40 * i;
        for (std::size_t k = 0; parts[i].name[k]; ++k) f[h + k] = std::uint8_t(parts[i].name[k]);
        const std::uint32_t raw = std::uint32_t(pe::AlignUp(parts[i].data.size(), fa));
        Put32(f, h + 8, std::uint32_t(parts[i].data.size()));
        Put32(f, h + 12, rva);
        Put32(f, h + 16, raw);
        Put32(f, h + 20, std::uint32_t(f.size()));
        Put32(f, h + 36, parts[i].flags);
        if (parts[i].flags & 0x40) initialized += raw;
        if (i == 1) {
            Put32(f, o.directories + 8 * 2, rva);
            Put32(f, o.directories + 8 * 2 + 4, std::uint32_t(rsrc.size()));
        }
        if (i == 2) {
            Put32(f, o.directories + 8 * 5, rva);
            Put32(f, o.directories + 8 * 5 + 4, std::uint32_t(reloc.size()));
        }
        f.insert(f.end(), parts[i].data.begin(), parts[i].data.end());
        pe::PadTo(f, fa);
        rva += std::uint32_t(pe::AlignUp(parts[i].data.size(), sa));
    }
    Put32(f, o.sizeOfImage, rva);
    Put32(f, o.sizeOfInitializedData, initialized);
    Put32(f, o.checksum, 0x12345678);  // stale on purpose: the writer computes it anew
    return f;
}

inline pe::Bytes MakeSyntheticPe(const SyntheticPeLayout& layout, const pe::ResourceSet& resources) {
    return MakeSyntheticPeWithSection(layout, pe::BuildResourceSection(resources, 0x2000));
}

// A resource directory that fans out through shared tables: the root's
// `types` entries all lead to one table of `names` entries, which all lead to
// one empty table of languages. Walked as a tree it takes types x names steps
// (4.3e9 for 65535 of each, about 1 MB of directory).
inline pe::Bytes FanOutResourceSection(std::uint16_t types, std::uint16_t names) {
    const std::uint32_t nameTable = 16 + 8u * types, languageTable = nameTable + 16 + 8u * names;
    pe::Bytes rsrc(languageTable + 16, 0);
    pe::Put16(rsrc, 14, types);
    for (std::uint32_t i = 0; i < types; ++i) {
        pe::Put32(rsrc, 16 + 8 * i, i + 1);
        pe::Put32(rsrc, 16 + 8 * i + 4, 0x80000000u | nameTable);
    }
    pe::Put16(rsrc, nameTable + 14, names);
    for (std::uint32_t i = 0; i < names; ++i) {
        pe::Put32(rsrc, nameTable + 16 + 8 * i, i + 1);
        pe::Put32(rsrc, nameTable + 16 + 8 * i + 4, 0x80000000u | languageTable);
    }
    return rsrc;
}

}  // namespace testsupport
