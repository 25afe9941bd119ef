/*
 * Reads the headers of a PE image held in memory into ImageHeaders and answers questions on them:
 * which section holds an address, where the file data the image maps ends, whether a certificate
 * table is there, and the image checksum. ParseHeaders is the entry point; every field it reads
 * goes through a bounds-checked Reader, so a damaged file ends in EBadImage rather than a read
 * past its end.
 */
#include "pe/image.h"

#include <algorithm>

namespace pe {
namespace {

bool PowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

// A section spans the larger of its virtual and raw sizes from its address; the subtraction comes
// after the >= test, so it cannot wrap. Where sections overlap, the first in table order wins.
const Section* ImageHeaders::SectionAt(std::uint32_t rva) const {
    for (const Section& s : sections)
        if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) return &s;
    return nullptr;
}

// The furthest of the headers' end and every section's raw end; sections with no raw bytes are
// skipped.
std::uint64_t ImageHeaders::MappedFileEnd() const {
    std::uint64_t end = sizeOfHeaders;
    for (const Section& s : sections)
        if (s.rawSize) end = std::max<std::uint64_t>(end, std::uint64_t(s.rawPointer) + s.rawSize);
    return end;
}

// A file the parser rejects counts as having no table, and so does an empty entry or one whose
// range lies outside the file.
bool HasCertificateTable(const Bytes& file) {
    DataDirectory cert;
    try {
        cert = ParseHeaders(file).Directory(kDirSecurity);
    } catch (const EBadImage&) {
        return false;
    }
    return cert.size != 0 && InBounds(cert.address, cert.size, file.size());
}

ImageHeaders ParseHeaders(const Bytes& file) {
    const Reader r(file, "the PE header");
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') throw EBadImage("no MZ header");
    // The offset of the PE signature sits at 0x3C, inside the 64 bytes checked above; the 24 bytes
    // there hold the signature and the file header.
    const std::uint32_t pe = r.U32(0x3C);
    if (!InBounds(pe, 24, file.size()) || r.U32(pe) != 0x00004550) throw EBadImage("no PE signature");

    ImageHeaders h;
    const std::uint16_t sectionCount = r.U16(pe + 6);
    h.symbolTable = r.U32(pe + 12);
    const std::uint16_t optionalSize = r.U16(pe + 20);
    h.optionalOffset = pe + 24;
    const std::uint16_t magic = r.U16(h.optionalOffset);
    if (magic != 0x10B && magic != 0x20B) throw EBadImage("not a PE32 or PE32+ image (optional header magic)");
    h.pe32Plus = magic == 0x20B;
    // The directory count comes after the fixed fields: 92 bytes into a PE32 optional header and
    // 108 into a PE32+ one, whose wider fields take 16 more bytes.
    const std::size_t countOffset = h.optionalOffset + (h.pe32Plus ? 108 : 92);
    h.directoryOffset = countOffset + 4;
    if (optionalSize < h.directoryOffset - h.optionalOffset) throw EBadImage("the optional header is too short");
    r.Need(h.optionalOffset, optionalSize);

    h.sizeOfInitializedData = r.U32(h.SizeOfInitializedDataOffset());
    h.sectionAlignment = r.U32(h.optionalOffset + 32);
    h.fileAlignment = r.U32(h.optionalOffset + 36);
    h.sizeOfImage = r.U32(h.SizeOfImageOffset());
    h.sizeOfHeaders = r.U32(h.optionalOffset + 60);
    if (!PowerOfTwo(h.fileAlignment) || !PowerOfTwo(h.sectionAlignment) || h.fileAlignment > 0x10000 ||
        h.sectionAlignment < h.fileAlignment)
        throw EBadImage("the section or file alignment is invalid");

    const std::uint32_t directoryCount = r.U32(countOffset);
    // The 8ull keeps the end of the directory array from overflowing 32 bits.
    if (directoryCount > 16 || h.directoryOffset + 8ull * directoryCount > h.optionalOffset + optionalSize)
        throw EBadImage("the data directory does not fit the optional header");
    for (std::uint32_t i = 0; i < directoryCount; ++i)
        h.directories.push_back({r.U32(h.DirectoryOffset(i)), r.U32(h.DirectoryOffset(i) + 4)});

    const std::size_t table = h.optionalOffset + optionalSize;
    // The whole table is checked once, so the unchecked reads of section names below stay inside
    // the file.
    r.Need(table, 40ull * sectionCount);
    h.headersEnd = table + 40u * sectionCount;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = table + 40u * i;
        Section s;
        // A name takes up to 8 bytes and ends at the first zero.
        for (std::size_t k = 0; k < 8 && file[at + k]; ++k) s.name.push_back(char(file[at + k]));
        s.virtualSize = r.U32(at + 8);
        s.virtualAddress = r.U32(at + 12);
        s.rawSize = r.U32(at + 16);
        s.rawPointer = r.U32(at + 20);
        s.characteristics = r.U32(at + 36);
        s.headerOffset = at;
        if (s.rawSize && !InBounds(s.rawPointer, s.rawSize, file.size()))
            throw EBadImage("section " + s.name + " lies beyond the end of the file (truncated?)");
        h.sections.push_back(s);
    }
    return h;
}

// Adds up the file as little-endian 16-bit words, folding each carry back into the low 16 bits,
// and then adds the file's length. A file of odd size takes a zero byte for its last word's high
// half.
std::uint32_t ComputeChecksum(const Bytes& file, std::size_t checksumOffset) {
    // The CheckSum field counts as zeros, wherever it lies.
    const auto at = [&](std::size_t k) -> std::uint32_t {
        return k < file.size() && (k < checksumOffset || k >= checksumOffset + 4) ? file[k] : 0;
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        sum += at(i) | at(i + 1) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint32_t(sum + file.size());
}

}  // namespace pe
