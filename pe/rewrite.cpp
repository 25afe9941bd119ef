/*
 * Writes a new resource section into a copy of a PE image. ReplaceResources first refuses layouts
 * where replacing the resource data would strand other data: only the base relocation section may
 * follow it in address order, and CheckRelocations refuses relocation blocks that patch anything
 * from the resource section on. It then copies the file up to the resource raw data, appends the
 * built section and the moved one, and patches the copied headers, the checksum last. Whatever
 * followed the last mapped section, a certificate table included, is not copied.
 */
#include "pe/rewrite.h"

#include <algorithm>

namespace pe {
namespace {

// Sections in the order of their addresses.
std::vector<Section> ByAddress(const ImageHeaders& h) {
    std::vector<Section> s = h.sections;
    std::stable_sort(s.begin(), s.end(),
                     [](const Section& a, const Section& b) { return a.virtualAddress < b.virtualAddress; });
    return s;
}

// Base relocations patch addresses inside the image; none may lie in the part
// that moves, or the image would be patched in the wrong places.
void CheckRelocations(const Bytes& file, const ImageHeaders& h, std::uint32_t movedFrom) {
    const DataDirectory dir = h.Directory(kDirBaseReloc);
    if (dir.size == 0) return;
    const Section* s = h.SectionAt(dir.address);
    if (!s) throw EBadImage("the base relocations lie outside the sections");
    const std::uint64_t offset = std::uint64_t(dir.address) - s->virtualAddress;
    if (!InBounds(offset, dir.size, s->rawSize)) throw EBadImage("the base relocations are truncated");
    const Reader r(file.data() + s->rawPointer + offset, dir.size, "the base relocations");
    for (std::uint32_t at = 0; at + 8 <= dir.size;) {
        const std::uint32_t page = r.U32(at), blockSize = r.U32(at + 4);
        if (blockSize < 8 || blockSize > dir.size - at) throw EBadImage("the base relocations are malformed");
        // An 8-byte block is a bare header with no entries and patches nothing, so only blocks
        // with entries on pages at or past the resource section are refused.
        if (page >= movedFrom && blockSize > 8)
            throw EBadImage("base relocations patch the resource section or what follows it");
        at += blockSize;
    }
}

}  // namespace

RewriteResult ReplaceResources(const Bytes& file, const ResourceSet& resources) {
    const ImageHeaders h = ParseHeaders(file);
    const DataDirectory resourceDir = h.Directory(kDirResource);
    if (h.directories.size() <= kDirResource || resourceDir.address == 0)
        throw EBadImage("the image has no resource section to write into");
    const std::vector<Section> sections = ByAddress(h);
    const auto rsrc = std::find_if(sections.begin(), sections.end(),
                                   [&](const Section& s) { return s.virtualAddress == resourceDir.address; });
    if (rsrc == sections.end()) throw EBadImage("the resource directory does not start a section of its own");

    // Only the base relocations may follow the resources: they are found
    // through the data directory alone, so they can move.
    const DataDirectory relocDir = h.Directory(kDirBaseReloc);
    // isReloc can hold only for the last section, so at most one section may follow the resources,
    // and only when the relocation directory's address lies in its virtual range.
    for (auto s = rsrc + 1; s != sections.end(); ++s) {
        const bool isReloc = relocDir.size != 0 && relocDir.address >= s->virtualAddress &&
                             relocDir.address - s->virtualAddress < std::max(s->virtualSize, s->rawSize) &&
                             s + 1 == sections.end();
        if (!isReloc) throw EBadImage("the resource section is followed by section " + s->name + ", which cannot move");
        // Its raw data must start at or past the old end of the resource raw data, so none of it
        // lies in the file prefix that is copied unchanged below.
        if (s->rawSize && s->rawPointer < std::uint64_t(rsrc->rawPointer) + rsrc->rawSize)
            throw EBadImage("section " + s->name + " lies before the resource section in the file");
    }
    for (unsigned i = 0; i < h.directories.size(); ++i) {
        if (i == kDirResource || i == kDirBaseReloc || i == kDirSecurity || h.directories[i].size == 0) continue;
        // The addresses of these directories are never updated, so none may point into data that
        // is replaced or moved.
        if (h.directories[i].address >= rsrc->virtualAddress)
            throw EBadImage("data directory " + std::to_string(i) + " points into the resource section or past it");
    }
    CheckRelocations(file, h, rsrc->virtualAddress);

    // What follows the mapped sections: a signature, dropped; anything else is refused.
    const std::uint64_t mappedEnd = h.MappedFileEnd();
    if (rsrc->rawSize == 0) throw EBadImage("the resource section is empty in the file");
    // The headers are rewritten in place: they must lie wholly before the data that is replaced.
    if (rsrc->rawPointer < h.headersEnd) throw EBadImage("the resource section overlaps the headers");
    // Everything from the resource raw start on is replaced, so sections earlier in address order
    // must end in the file by then.
    for (auto s = sections.begin(); s != rsrc; ++s) {
        if (s->rawSize && std::uint64_t(s->rawPointer) + s->rawSize > rsrc->rawPointer)
            throw EBadImage("section " + s->name + " lies after the resource section in the file");
    }
    const DataDirectory cert = h.Directory(kDirSecurity);
    const bool signedFile = cert.size != 0;
    if (signedFile && !(cert.address >= mappedEnd && InBounds(cert.address, cert.size, file.size())))
        throw EBadImage("the certificate table lies outside the file's end");
    // Tail bytes outside the certificate table must all be zero: zero padding is dropped, and any
    // other byte fails the rewrite.
    for (std::uint64_t i = mappedEnd; i < file.size(); ++i) {
        const bool inCert = signedFile && i >= cert.address && i - cert.address < cert.size;
        if (!inCert && file[i] != 0)
            throw EBadImage("the image carries " + std::to_string(file.size() - mappedEnd) +
                            " bytes after its last section (a symbol table or appended data?)");
    }

    // The new layout: the resource section where it was, then the moved sections.
    const Bytes section = BuildResourceSection(resources, rsrc->virtualAddress);
    const std::uint32_t rawStart = rsrc->rawPointer;
    Bytes out(file.begin(), file.begin() + rawStart);
    out.insert(out.end(), section.begin(), section.end());
    // Example: resource data at 0x3400, a 0x1234-byte new section and a file alignment of 0x200
    // give an out of 0x4800 bytes and a newRaw of 0x1400.
    PadTo(out, h.fileAlignment);
    if (out.size() > 0xFFFFFFFFull) throw EBadImage("the image would exceed 4 GB");
    const std::uint32_t newRaw = std::uint32_t(out.size() - rawStart);

    Put32(out, rsrc->headerOffset + 8, std::uint32_t(section.size()));
    Put32(out, rsrc->headerOffset + 16, newRaw);
    Put32(out, rsrc->headerOffset + 20, rawStart);
    // The old raw size is swapped for the new one: a total of 0x8000 holding 0x1000 for the
    // resources becomes 0x8400 with 0x1400.
    if (rsrc->characteristics & kScnInitializedData)
        Put32(out, h.SizeOfInitializedDataOffset(), h.sizeOfInitializedData - rsrc->rawSize + newRaw);
    Put32(out, h.DirectoryOffset(kDirResource), rsrc->virtualAddress);
    Put32(out, h.DirectoryOffset(kDirResource) + 4, std::uint32_t(section.size()));

    // The moved section starts at the next section-aligned address: 0x1234 new bytes at 0x5000
    // with alignment 0x1000 give 0x7000, which is also the image's end when nothing moves.
    std::uint64_t nextAddress = AlignUp(std::uint64_t(rsrc->virtualAddress) + section.size(), h.sectionAlignment);
    std::uint64_t imageEnd = nextAddress;
    for (auto s = rsrc + 1; s != sections.end(); ++s) {
        const std::uint32_t oldAddress = s->virtualAddress;
        const std::uint32_t raw = std::uint32_t(out.size());
        if (s->rawSize) out.insert(out.end(), file.begin() + s->rawPointer, file.begin() + s->rawPointer + s->rawSize);
        PadTo(out, h.fileAlignment);
        if (nextAddress > 0xFFFFFFFFull || out.size() > 0xFFFFFFFFull) throw EBadImage("the image would exceed 4 GB");
        Put32(out, s->headerOffset + 12, std::uint32_t(nextAddress));
        Put32(out, s->headerOffset + 20, s->rawSize ? raw : 0);
        // The loop runs at most once, for the relocation section, whose directory keeps its offset
        // within it: 0x6000 in a section moved from 0x6000 to 0x7000 becomes 0x7000.
        Put32(out, h.DirectoryOffset(kDirBaseReloc), std::uint32_t(relocDir.address - oldAddress + nextAddress));
        nextAddress = AlignUp(nextAddress + std::max(s->virtualSize, s->rawSize), h.sectionAlignment);
        imageEnd = nextAddress;
    }
    if (imageEnd > 0xFFFFFFFFull) throw EBadImage("the image would exceed 4 GB");
    Put32(out, h.SizeOfImageOffset(), std::uint32_t(imageEnd));
    if (h.directories.size() > kDirSecurity) {
        Put32(out, h.DirectoryOffset(kDirSecurity), 0);
        Put32(out, h.DirectoryOffset(kDirSecurity) + 4, 0);
    }
    // The checksum comes last, over the finished bytes with its own field counted as 0, since
    // every earlier write changes it.
    Put32(out, h.CheckSumOffset(), ComputeChecksum(out, h.CheckSumOffset()));
    return {std::move(out), signedFile};
}

}  // namespace pe
