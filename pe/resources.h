// The resources of a PE image as a flat list of (type, name, language) ->
// bytes, read from and written to the three-level resource directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/bytes.h"
#include "pe/image.h"

namespace pe {

inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kRtManifest = 24;

// A resource type or name: a number, or a text (stored in upper case, as
// FindResource upper-cases the name it looks for).
struct ResourceName {
    std::u16string text;  // empty for a number
    std::uint16_t id = 0;

    static ResourceName Id(std::uint16_t id) { return {u"", id}; }
    static ResourceName Named(const std::u16string& text);  // upper-cases ASCII letters
    bool IsId() const { return text.empty(); }
    bool operator==(const ResourceName&) const = default;
};
// The directory's order: texts first (by UTF-16 code units), then numbers.
bool operator<(const ResourceName& a, const ResourceName& b);

struct Resource {
    ResourceName type, name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    Bytes data;
};

class ResourceSet {
public:
    const std::vector<Resource>& items() const { return items_; }
    // Replaces the resource of that type, name and language, or adds it.
    void Set(const ResourceName& type, const ResourceName& name, std::uint16_t language, Bytes data);
    // Removes every language of that type and name.
    void RemoveAll(const ResourceName& type, const ResourceName& name);
    const Resource* Find(const ResourceName& type, const ResourceName& name) const;  // first language
    void Add(Resource r) { items_.push_back(std::move(r)); }

private:
    std::vector<Resource> items_;
};

// Reads the resource directory of an image (an empty set when it has none).
// Throws EBadImage for a directory that points outside the file, nests
// wrongly, or reads more than its section holds (shared or overlapping
// tables): the walk takes time and memory linear in the file's size.
ResourceSet ReadResources(const Bytes& file, const ImageHeaders& headers);

// Lays out a resource section to be mapped at `sectionRva`: directories,
// name strings, data entries, then the data, each 8-byte aligned. Deterministic:
// entries sorted, time stamps 0.
Bytes BuildResourceSection(const ResourceSet& resources, std::uint32_t sectionRva);

}  // namespace pe
