#include "pe/resources.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace pe {
namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;

// Walks the three levels of the directory. Tables may be shared or overlap
// (every offset is the file's to choose), so the walk is bounded by what the
// file can hold rather than by what it lists: every table, entry, data entry
// and name it reads is charged to the room of the section, each time it is
// read (a name once per key), and every resource it yields to the file's
// size. A directory laid out once, as linkers and our writer lay it out, fits;
// one that fans out through shared tables runs out of room at once. The work
// and the memory stay linear in the file's size.
class DirectoryReader {
public:
    DirectoryReader(const Bytes& file, const Section& section)
        : section_(section),
          r_(file.data() + section.rawPointer, section.rawSize, "the resource directory"),
          room_(section.rawSize),
          output_(file.size()) {}

    void Read(ResourceSet& out) { Level(0, 0, {}, {}, out); }

private:
    // The data of a resource, which lies in the resource section, as linkers
    // put it (and our writer does): one section to look in, whatever the
    // image's count of sections.
    const std::uint8_t* Data(std::uint32_t rva, std::uint32_t size) const {
        const std::uint64_t offset = std::uint64_t(rva) - section_.virtualAddress;
        if (rva < section_.virtualAddress || !InBounds(offset, size, section_.rawSize))
            throw EBadImage("a resource's data lies outside the resource section");
        return r_.data() + offset;
    }

    void Take(std::uint64_t bytes) {
        if (bytes > room_)
            throw EBadImage("the resource directory reads more than its section holds (tables or names shared)");
        room_ -= bytes;
    }
    void Yield(std::uint64_t bytes) {
        if (bytes > output_) throw EBadImage("the resources add up to more than the file holds");
        output_ -= bytes;
    }

    // The name or number an entry's key gives, read once per key and kept:
    // the walk passes references to it down, never copies.
    const ResourceName& Name(std::uint32_t key) {
        if (const auto known = names_.find(key); known != names_.end()) return known->second;
        ResourceName n = ResourceName::Id(key & kHighBit ? 0 : std::uint16_t(key));
        if (key & kHighBit) {
            const std::uint32_t at = key & ~kHighBit;
            const std::uint16_t length = r_.U16(at);
            r_.Need(at + 2, 2ull * length);
            Take(2 + 2ull * length);
            for (std::uint16_t i = 0; i < length; ++i) n.text.push_back(char16_t(r_.U16(at + 2 + 2u * i)));
            if (n.text.empty()) throw EBadImage("the resource directory holds an empty name");
        }
        return names_.emplace(key, std::move(n)).first->second;
    }

    void Level(int depth, std::uint32_t at, const ResourceName& type, const ResourceName& name, ResourceSet& out) {
        const std::uint32_t count = std::uint32_t(r_.U16(at + 12)) + r_.U16(at + 14);
        r_.Need(at + 16, 8ull * count);
        Take(16 + 8ull * count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t entry = at + 16 + 8 * i;
            const std::uint32_t key = r_.U32(entry), target = r_.U32(entry + 4);
            const bool isDirectory = (target & kHighBit) != 0;
            if (isDirectory != (depth < 2)) throw EBadImage("the resource directory is not three levels deep");
            if (depth == 0) {
                Level(1, target & ~kHighBit, Name(key), {}, out);
            } else if (depth == 1) {
                Level(2, target & ~kHighBit, type, Name(key), out);
            } else {
                if (key & kHighBit) throw EBadImage("a resource language is not a number");
                Take(16);
                const std::uint32_t rva = r_.U32(target), size = r_.U32(target + 4);
                const std::uint8_t* data = Data(rva, size);
                Yield(size + 2 * (type.text.size() + name.text.size()));
                // A directory that lists a resource twice: FindResource would see one of them.
                if (!seen_.insert({type.text, type.id, name.text, name.id, std::uint16_t(key)}).second)
                    throw EBadImage("the resource directory lists a resource twice");
                out.Add({type, name, std::uint16_t(key), r_.U32(target + 8), Bytes(data, data + size)});
            }
        }
    }

    const Section& section_;
    Reader r_;
    std::uint64_t room_;                           // of the section, for what the walk reads
    std::uint64_t output_;                         // of the file's size, for the resources it yields
    std::map<std::uint32_t, ResourceName> names_;  // by key
    std::set<std::tuple<std::u16string, std::uint16_t, std::u16string, std::uint16_t, std::uint16_t>> seen_;
};

// Keys of the tree in directory order.
struct Key {
    ResourceName name;
    bool operator<(const Key& o) const { return name < o.name; }
};

}  // namespace

ResourceName ResourceName::Named(const std::u16string& text) {
    ResourceName n;
    n.text = text;
    for (char16_t& c : n.text)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return n;
}

bool operator<(const ResourceName& a, const ResourceName& b) {
    if (a.IsId() != b.IsId()) return !a.IsId();
    if (a.IsId()) return a.id < b.id;
    return a.text < b.text;
}

void ResourceSet::Set(const ResourceName& type, const ResourceName& name, std::uint16_t language, Bytes data) {
    for (Resource& r : items_) {
        if (r.type == type && r.name == name && r.language == language) {
            r.data = std::move(data);
            return;
        }
    }
    items_.push_back({type, name, language, 0, std::move(data)});
}

void ResourceSet::RemoveAll(const ResourceName& type, const ResourceName& name) {
    std::erase_if(items_, [&](const Resource& r) { return r.type == type && r.name == name; });
}

const Resource* ResourceSet::Find(const ResourceName& type, const ResourceName& name) const {
    for (const Resource& r : items_)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}

ResourceSet ReadResources(const Bytes& file, const ImageHeaders& h) {
    ResourceSet set;
    const DataDirectory dir = h.Directory(kDirResource);
    if (dir.address == 0) return set;
    const Section* section = h.SectionAt(dir.address);
    if (!section || section->virtualAddress != dir.address)
        throw EBadImage("the resource directory does not start a section of its own");
    DirectoryReader(file, *section).Read(set);
    return set;
}

Bytes BuildResourceSection(const ResourceSet& resources, std::uint32_t sectionRva) {
    // type -> name -> language -> resource
    std::map<Key, std::map<Key, std::map<std::uint16_t, const Resource*>>> tree;
    for (const Resource& r : resources.items()) tree[{r.type}][{r.name}][r.language] = &r;

    // Sizes of the parts, so that every offset is known before writing.
    const auto dirSize = [](std::size_t entries) { return 16 + 8 * entries; };
    std::size_t tables = dirSize(tree.size()), leaves = 0;
    std::vector<const ResourceName*> names;
    for (const auto& [type, byName] : tree) {
        tables += dirSize(byName.size());
        if (!type.name.IsId()) names.push_back(&type.name);
        for (const auto& [name, byLanguage] : byName) {
            tables += dirSize(byLanguage.size());
            leaves += byLanguage.size();
            if (!name.name.IsId()) names.push_back(&name.name);
        }
    }
    std::map<std::u16string, std::uint32_t> nameOffsets;
    std::size_t strings = tables;
    for (const ResourceName* n : names) {
        if (nameOffsets.emplace(n->text, std::uint32_t(strings)).second) strings += 2 + 2 * n->text.size();
    }
    const std::size_t entriesAt = AlignUp(strings, 8);
    std::size_t dataAt = AlignUp(entriesAt + 16 * leaves, 8);

    Bytes out(dataAt, 0);
    std::size_t nextTable = 0, nextEntry = entriesAt;
    const auto directory = [&](std::size_t at, std::size_t named, std::size_t ids) {
        // Characteristics, TimeDateStamp and the version stay 0.
        Put16(out, at + 12, std::uint16_t(named));
        Put16(out, at + 14, std::uint16_t(ids));
    };
    const auto key = [&](const ResourceName& n) {
        return n.IsId() ? std::uint32_t(n.id) : kHighBit | nameOffsets[n.text];
    };
    const auto countNamed = [](const auto& level) {
        return std::size_t(
            std::count_if(level.begin(), level.end(), [](const auto& e) { return !e.first.name.IsId(); }));
    };

    const std::size_t root = nextTable;
    nextTable += dirSize(tree.size());
    directory(root, countNamed(tree), tree.size() - countNamed(tree));
    std::size_t typeIndex = 0;
    for (const auto& [type, byName] : tree) {
        const std::size_t nameDir = nextTable;
        nextTable += dirSize(byName.size());
        Put32(out, root + 16 + 8 * typeIndex, key(type.name));
        Put32(out, root + 16 + 8 * typeIndex + 4, kHighBit | std::uint32_t(nameDir));
        ++typeIndex;
        directory(nameDir, countNamed(byName), byName.size() - countNamed(byName));
        std::size_t nameIndex = 0;
        for (const auto& [name, byLanguage] : byName) {
            const std::size_t languageDir = nextTable;
            nextTable += dirSize(byLanguage.size());
            Put32(out, nameDir + 16 + 8 * nameIndex, key(name.name));
            Put32(out, nameDir + 16 + 8 * nameIndex + 4, kHighBit | std::uint32_t(languageDir));
            ++nameIndex;
            directory(languageDir, 0, byLanguage.size());
            std::size_t languageIndex = 0;
            for (const auto& [language, resource] : byLanguage) {
                Put32(out, languageDir + 16 + 8 * languageIndex, language);
                Put32(out, languageDir + 16 + 8 * languageIndex + 4, std::uint32_t(nextEntry));
                ++languageIndex;
                if (dataAt + resource->data.size() > 0xFFFFFFFFull - sectionRva)
                    throw EBadImage("the resources do not fit a PE image");
                Put32(out, nextEntry, std::uint32_t(sectionRva + dataAt));
                Put32(out, nextEntry + 4, std::uint32_t(resource->data.size()));
                Put32(out, nextEntry + 8, resource->codePage);
                nextEntry += 16;
                out.insert(out.end(), resource->data.begin(), resource->data.end());
                PadTo(out, 8);
                dataAt = out.size();
            }
        }
    }
    for (const auto& [text, at] : nameOffsets) {
        Put16(out, at, std::uint16_t(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) Put16(out, at + 2 + 2 * i, text[i]);
    }
    return out;
}

}  // namespace pe
