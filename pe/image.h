// The headers of a PE image (PE32 or PE32+) as far as rewriting its resource
// section needs them: where the fields are in the file and what they hold.
// Parsing checks every offset against the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/bytes.h"

namespace pe {

inline constexpr unsigned kDirResource = 2;
inline constexpr unsigned kDirSecurity = 4;  // the certificate table: a file offset, not an RVA
inline constexpr unsigned kDirBaseReloc = 5;
inline constexpr std::uint32_t kScnInitializedData = 0x00000040;

struct Section {
    std::string name;  // up to 8 characters
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0;  // of its 40-byte header in the file
    std::uint32_t VirtualEnd() const { return virtualAddress + std::max(virtualSize, rawSize); }
};

struct DataDirectory {
    std::uint32_t address = 0;  // an RVA (the file offset for the certificate table)
    std::uint32_t size = 0;
};

struct ImageHeaders {
    bool pe32Plus = false;
    std::size_t optionalOffset = 0;  // of the optional header in the file
    std::uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfImage = 0, sizeOfHeaders = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::size_t directoryOffset = 0;  // of data directory 0 in the file
    std::vector<DataDirectory> directories;
    std::vector<Section> sections;  // in the order of the section table
    std::uint32_t symbolTable = 0;  // COFF symbol table pointer (0 when stripped)
    std::size_t headersEnd = 0;     // the end of the section table in the file

    // Offsets of the optional header's fields in the file.
    std::size_t SizeOfInitializedDataOffset() const { return optionalOffset + 8; }
    std::size_t SizeOfImageOffset() const { return optionalOffset + 56; }
    std::size_t CheckSumOffset() const { return optionalOffset + 64; }
    std::size_t DirectoryOffset(unsigned index) const { return directoryOffset + 8 * index; }

    DataDirectory Directory(unsigned index) const {
        return index < directories.size() ? directories[index] : DataDirectory{};
    }
    // The section whose virtual range holds rva, or nullptr.
    const Section* SectionAt(std::uint32_t rva) const;
    // The end of the last section's raw data (or of the headers): what follows is not mapped.
    std::uint64_t MappedFileEnd() const;
};

// Parses the MZ and PE headers and the section table. Throws EBadImage with a
// reason ("no MZ header", "truncated", ...).
ImageHeaders ParseHeaders(const Bytes& file);

// True when the image carries a certificate table (data directory 4) that
// lies within the file: an Authenticode signature, as far as the headers say
// (the signature itself is not checked). False for a file whose headers do not
// parse.
bool HasCertificateTable(const Bytes& file);

// The standard PE checksum of a file (the CheckSum field itself counted as 0).
std::uint32_t ComputeChecksum(const Bytes& file, std::size_t checksumOffset);

}  // namespace pe
