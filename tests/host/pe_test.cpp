// The PE resource writer: synthetic images of both widths, the real stub as
// the linker made it, malformed headers and directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "pe/image.h"
#include "pe/resources.h"
#include "pe/rewrite.h"
#include "pe/version_info.h"
#include "product/names.h"
#include "tests/support/sample_data.h"
#include "tests/support/synthetic_pe.h"

namespace {

using namespace testsupport;
using pe::ResourceName;

// The type and names of the resources paypack -s writes.
const ResourceName kRcdata = ResourceName::Id(product::kPayloadResourceType);
const ResourceName kPayload = ResourceName::Named(product::kPayloadResource<char16_t>.text);
const ResourceName kPayloadInfo = ResourceName::Named(product::kPayloadInfoResource<char16_t>.text);

pe::ResourceSet SmallSet() {
    pe::ResourceSet s;
    s.Set(ResourceName::Id(pe::kRtManifest), ResourceName::Id(1), 0x409, Bytes(300, 'm'));
    s.Set(kRcdata, ResourceName::Named(u"OLD"), 0x409, Bytes{1, 2, 3});
    return s;
}

pe::ResourceSet BigSet() {
    pe::ResourceSet s = SmallSet();
    s.Set(kRcdata, kPayload, 0x409, RandomBytes(9000, 5));
    s.Set(kRcdata, kPayloadInfo, 0x409, Bytes(12, 7));
    s.Set(kRcdata, kPayload, 0x411, Bytes(5, 9));  // a second language
    s.Set(ResourceName::Named(u"ゲーム"), ResourceName::Id(3), 0, Bytes(1, 1));
    return s;
}

// Resources compared as sets: the order of the list does not matter.
std::vector<std::tuple<std::u16string, int, std::u16string, int, int, Bytes>> Canonical(const pe::ResourceSet& s) {
    std::vector<std::tuple<std::u16string, int, std::u16string, int, int, Bytes>> v;
    for (const auto& r : s.items()) v.emplace_back(r.type.text, r.type.id, r.name.text, r.name.id, r.language, r.data);
    std::sort(v.begin(), v.end());
    return v;
}

std::uint32_t U32(const Bytes& b, std::size_t at) { return pe::Reader(b, "test").U32(at); }

class Rewrite : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    SyntheticPeLayout Layout() const { return {std::get<0>(GetParam()), std::get<1>(GetParam())}; }
};

// Growing and shrinking the section: the resources read back, the headers
// describe the new layout, and every other byte stays as it was.
TEST_P(Rewrite, ReplacesTheResourcesAndLeavesTheRestAsItWas) {
    const SyntheticPeLayout layout = Layout();
    const SyntheticPeOffsets o = OffsetsOf(layout.pe32Plus);
    for (const bool grow : {true, false}) {
        SCOPED_TRACE(grow ? "grow" : "shrink");
        const Bytes before = MakeSyntheticPe(layout, grow ? SmallSet() : BigSet());
        const pe::ResourceSet wanted = grow ? BigSet() : SmallSet();
        const pe::RewriteResult result = pe::ReplaceResources(before, wanted);
        const Bytes& after = result.file;
        EXPECT_FALSE(result.droppedSignature);

        const pe::ImageHeaders h = pe::ParseHeaders(after);
        EXPECT_EQ(Canonical(pe::ReadResources(after, h)), Canonical(wanted));
        const pe::ImageHeaders old = pe::ParseHeaders(before);
        const pe::Section& rsrc = h.sections[1];
        EXPECT_EQ(rsrc.virtualAddress, 0x2000u);
        EXPECT_EQ(rsrc.rawPointer, old.sections[1].rawPointer);
        EXPECT_EQ(rsrc.rawSize % SyntheticPeLayout::kFileAlignment, 0u);
        EXPECT_EQ(h.Directory(pe::kDirResource).address, 0x2000u);
        EXPECT_EQ(h.Directory(pe::kDirResource).size, rsrc.virtualSize);
        EXPECT_EQ(h.sizeOfInitializedData, old.sizeOfInitializedData - old.sections[1].rawSize + rsrc.rawSize);
        const pe::Section& last = h.sections.back();
        EXPECT_EQ(h.sizeOfImage,
                  pe::AlignUp(last.virtualAddress + last.virtualSize, SyntheticPeLayout::kSectionAlignment));
        EXPECT_EQ(after.size(), last.rawPointer + last.rawSize);
        EXPECT_EQ(U32(after, o.checksum), pe::ComputeChecksum(after, o.checksum));
        EXPECT_NE(U32(after, o.checksum), 0x12345678u);

        if (layout.withReloc) {
            const pe::Section& reloc = h.sections[2];
            const pe::Section& oldReloc = old.sections[2];
            EXPECT_EQ(reloc.virtualAddress,
                      pe::AlignUp(0x2000 + rsrc.virtualSize, SyntheticPeLayout::kSectionAlignment));
            EXPECT_EQ(reloc.rawPointer, rsrc.rawPointer + rsrc.rawSize);
            EXPECT_EQ(h.Directory(pe::kDirBaseReloc).address, reloc.virtualAddress);
            EXPECT_EQ(h.Directory(pe::kDirBaseReloc).size, old.Directory(pe::kDirBaseReloc).size);
            EXPECT_TRUE(std::equal(after.begin() + reloc.rawPointer, after.begin() + reloc.rawPointer + reloc.rawSize,
                                   before.begin() + oldReloc.rawPointer));
        }

        // Everything before the resource section, with the fields the writer
        // must change put back, is the old file byte for byte.
        Bytes head(after.begin(), after.begin() + rsrc.rawPointer);
        for (std::size_t field :
             {o.checksum, o.sizeOfImage, o.sizeOfInitializedData, o.directories + 8 * 2 + 4, o.directories + 8 * 5,
              o.sectionTable + 40 + 8, o.sectionTable + 40 + 16, o.sectionTable + 80 + 12, o.sectionTable + 80 + 20})
            pe::Put32(head, field, U32(before, field));
        EXPECT_TRUE(std::equal(head.begin(), head.end(), before.begin()));
    }
}

TEST_P(Rewrite, IsDeterministicWhateverTheOrderOfTheList) {
    const Bytes image = MakeSyntheticPe(Layout(), SmallSet());
    pe::ResourceSet reversed;
    const pe::ResourceSet big = BigSet();
    for (auto it = big.items().rbegin(); it != big.items().rend(); ++it) reversed.Add(*it);
    EXPECT_EQ(pe::ReplaceResources(image, big).file, pe::ReplaceResources(image, reversed).file);
}

// A certificate table (what signing appends) is dropped: its digest would no
// longer match.
TEST_P(Rewrite, DropsASignature) {
    const SyntheticPeOffsets o = OffsetsOf(Layout().pe32Plus);
    Bytes image = MakeSyntheticPe(Layout(), SmallSet());
    const std::size_t unsignedSize = image.size();
    const Bytes certificate = RandomBytes(1000, 3);
    pe::Put32(image, o.directories + 8 * pe::kDirSecurity, std::uint32_t(image.size()));
    pe::Put32(image, o.directories + 8 * pe::kDirSecurity + 4, std::uint32_t(certificate.size()));
    image.insert(image.end(), certificate.begin(), certificate.end());
    const pe::RewriteResult result = pe::ReplaceResources(image, SmallSet());
    EXPECT_TRUE(result.droppedSignature);
    EXPECT_EQ(result.file.size(), unsignedSize);
    EXPECT_EQ(U32(result.file, o.directories + 8 * pe::kDirSecurity), 0u);
    EXPECT_EQ(U32(result.file, o.directories + 8 * pe::kDirSecurity + 4), 0u);
}

// What paypack -s asks of the game executable: a certificate table in the
// headers that lies within the file; anything else is unsigned.
TEST_P(Rewrite, TellsASignedImage) {
    const SyntheticPeOffsets o = OffsetsOf(Layout().pe32Plus);
    const Bytes image = MakeSyntheticPe(Layout(), SmallSet());
    const auto withTable = [&](std::uint32_t offset, std::uint32_t size, std::size_t appended) {
        Bytes f = image;
        pe::Put32(f, o.directories + 8 * pe::kDirSecurity, offset);
        pe::Put32(f, o.directories + 8 * pe::kDirSecurity + 4, size);
        const Bytes certificate = RandomBytes(appended, 4);
        f.insert(f.end(), certificate.begin(), certificate.end());
        return f;
    };
    const std::uint32_t end = std::uint32_t(image.size());
    const struct {
        const char* what;
        Bytes file;
        bool signedImage;
    } cases[] = {
        {"no certificate table", image, false},
        {"a table at the end of the file", withTable(end, 1200, 1200), true},
        {"an empty table", withTable(end, 0, 0), false},
        {"a table past the file's end", withTable(end, 1200, 600), false},
        {"not an image", Bytes(image.begin() + 2, image.end()), false},
        {"headers cut short", Bytes(image.begin(), image.begin() + o.directories), false},
    };
    for (const auto& c : cases) EXPECT_EQ(pe::HasCertificateTable(c.file), c.signedImage) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Widths, Rewrite, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param) ? "Pe32Plus" : "Pe32") +
                                    (std::get<1>(param.param) ? "WithReloc" : "NoReloc");
                         });

// The directory's order is what FindResource's binary search relies on:
// names (in upper case, by code unit) before numbers, numbers ascending.
TEST(ResourceSection, SortsNamesBeforeNumbersAndUpperCasesNames) {
    pe::ResourceSet s;
    s.Set(kRcdata, ResourceName::Id(7), 0, {1});
    s.Set(kRcdata, ResourceName::Named(u"game_info"), 0, {2});
    s.Set(kRcdata, ResourceName::Id(2), 0, {3});
    s.Set(kRcdata, ResourceName::Named(u"GAME"), 0, {4});
    const Bytes section = pe::BuildResourceSection(s, 0x5000);
    const pe::Reader r(section, "test");
    const std::uint32_t names = r.U32(16 + 4) & 0x7FFFFFFF;  // the RCDATA name directory
    ASSERT_EQ(r.U16(names + 12), 2);                         // named entries
    ASSERT_EQ(r.U16(names + 14), 2);                         // numbered entries
    const auto nameAt = [&](int i) {
        const std::uint32_t at = r.U32(names + 16 + 8 * i) & 0x7FFFFFFF;
        std::u16string text;
        for (int k = 0; k < r.U16(at); ++k) text.push_back(char16_t(r.U16(at + 2 + 2 * k)));
        return text;
    };
    EXPECT_EQ(nameAt(0), u"GAME");
    EXPECT_EQ(nameAt(1), u"GAME_INFO");
    EXPECT_EQ(r.U32(names + 16 + 16), 2u);
    EXPECT_EQ(r.U32(names + 16 + 24), 7u);
}

// Each case spoils one thing; the writer must say so and never read outside
// the file (the ASan build checks the latter).
TEST(Rewrite, RefusesMalformedImagesWithAReason) {
    const SyntheticPeOffsets o = OffsetsOf(false);
    const Bytes good = MakeSyntheticPe({}, SmallSet());
    const std::size_t rsrcRaw = pe::ParseHeaders(good).sections[1].rawPointer;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "no MZ header"},
        {"not MZ", [](Bytes& b) { b[0] = 'X'; }, "no MZ header"},
        {"PE offset past the end", [](Bytes& b) { pe::Put32(b, 0x3C, 0xFFFFFFF0u); }, "no PE signature"},
        {"truncated in the section table", [&](Bytes& b) { b.resize(o.sectionTable + 50); }, "truncated"},
        {"section past the end", [&](Bytes& b) { b.resize(rsrcRaw + 100); }, "beyond the end of the file"},
        {"bad optional magic", [&](Bytes& b) { pe::Put16(b, o.optional, 0x107); }, "optional header magic"},
        {"bad alignment", [&](Bytes& b) { pe::Put32(b, o.optional + 36, 0x300); }, "alignment"},
        {"too many directories", [&](Bytes& b) { pe::Put32(b, o.directories - 4, 17); }, "data directory"},
        {"no resources", [&](Bytes& b) { pe::Put32(b, o.directories + 16, 0); }, "no resource section"},
        {"resources inside .text", [&](Bytes& b) { pe::Put32(b, o.directories + 16, 0x1010); }, "section of its own"},
        {"directory loops to itself", [&](Bytes& b) { pe::Put32(b, rsrcRaw + 16 + 4, 0x80000000u); },
         "three levels deep"},
        {"entry count past the section", [&](Bytes& b) { pe::Put16(b, rsrcRaw + 14, 0xFFFF); },
         "resource directory is truncated"},
        {"name past the section",
         [&](Bytes& b) {
             // the RCDATA name directory's first entry is the name "OLD"
             const std::uint32_t dir = U32(b, rsrcRaw + 16 + 8 + 4) & 0x7FFFFFFF;
             pe::Put32(b, rsrcRaw + dir + 16, 0x8000FFF0u);
         },
         "resource directory is truncated"},
        {"data outside the sections",
         [&](Bytes& b) {
             // the first data entry follows the directories: find it by its RVA
             for (std::size_t at = rsrcRaw; at + 4 <= rsrcRaw + 0x200; at += 4)
                 if (U32(b, at) >= 0x2000 && U32(b, at) < 0x2200 && U32(b, at + 4) == 300) {
                     pe::Put32(b, at, 0x7FFF0000u);
                     return;
                 }
         },
         "outside the resource section"},
        {"a section after .reloc", [&](Bytes& b) { pe::Put32(b, o.directories + 8 * 5, 0x1000); },
         "followed by section .reloc"},
        {"a directory pointing into .rsrc",
         [&](Bytes& b) {
             pe::Put32(b, o.directories + 8 * 1, 0x2010);
             pe::Put32(b, o.directories + 8 * 1 + 4, 40);
         },
         "data directory 1 points into the resource section"},
        {"relocations inside .rsrc",
         [&](Bytes& b) { pe::Put32(b, pe::ParseHeaders(b).sections[2].rawPointer, 0x2000); },
         "base relocations patch the resource section"},
        {"data after the last section", [](Bytes& b) { b.push_back(1); }, "after its last section"},

        {"certificate past the end",
         [&](Bytes& b) {
             pe::Put32(b, o.directories + 8 * 4, std::uint32_t(b.size()));
             pe::Put32(b, o.directories + 8 * 4 + 4, 100);
         },
         "certificate table lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = good;
        c.spoil(image);
        try {
            // As paypack -s does: read the old resources, then write the new set.
            pe::ResourceSet resources = pe::ReadResources(image, pe::ParseHeaders(image));
            resources.Set(kRcdata, kPayload, 0x409, Bytes(5000, 1));
            pe::ReplaceResources(image, resources);
            ADD_FAILURE() << "accepted";
        } catch (const pe::EBadImage& e) {
            EXPECT_NE(e.message().find(c.reason), std::string::npos) << e.message();
        }
    }
}

// Resource data said to start inside the section table (found by the fuzzer):
// the headers that the writer patches would lie in the part it replaces.
TEST(Rewrite, RefusesResourceDataInsideTheHeaders) {
    const SyntheticPeOffsets o = OffsetsOf(false);
    Bytes image = MakeSyntheticPe({}, SmallSet());
    pe::Put32(image, o.sectionTable + 40 + 20, std::uint32_t(o.sectionTable + 8));
    try {
        pe::ReplaceResources(image, SmallSet());
        ADD_FAILURE() << "accepted";
    } catch (const pe::EBadImage& e) {
        EXPECT_NE(e.message().find("overlaps the headers"), std::string::npos) << e.message();
    }
}

// A directory that lists the same resource twice (found by the fuzzer): one
// of them would be lost, so the image is refused.
TEST(Rewrite, RefusesAResourceListedTwice) {
    pe::ResourceSet twoLanguages;
    twoLanguages.Set(ResourceName::Id(pe::kRtManifest), ResourceName::Id(1), 0x409, Bytes(10, 'a'));
    twoLanguages.Set(ResourceName::Id(pe::kRtManifest), ResourceName::Id(1), 0x411, Bytes(10, 'b'));
    Bytes image = MakeSyntheticPe({}, twoLanguages);
    const std::size_t rsrc = pe::ParseHeaders(image).sections[1].rawPointer;
    // root -> the one type -> the one name -> its two languages: the second becomes the first
    const std::uint32_t names = U32(image, rsrc + 16 + 4) & 0x7FFFFFFF;
    const std::uint32_t languages = U32(image, rsrc + names + 16 + 4) & 0x7FFFFFFF;
    ASSERT_EQ(U32(image, rsrc + languages + 24), 0x411u);
    pe::Put32(image, rsrc + languages + 24, 0x409);
    EXPECT_THROW(
        {
            try {
                pe::ReadResources(image, pe::ParseHeaders(image));
            } catch (const pe::EBadImage& e) {
                EXPECT_NE(e.message().find("lists a resource twice"), std::string::npos) << e.message();
                throw;
            }
        },
        pe::EBadImage);
}

// A resource section that one data entry serves under `names` names: the
// root, one type, its names, one shared table of one language, the data entry
// and `dataSize` bytes of data.
Bytes SharedDataSection(std::uint32_t names, std::uint32_t dataSize) {
    const std::uint32_t nameTable = 24, languageTable = nameTable + 16 + 8 * names, entry = languageTable + 24;
    Bytes rsrc(entry + 16 + dataSize, 0);
    pe::Put16(rsrc, 14, 1);
    pe::Put32(rsrc, 16, 10);
    pe::Put32(rsrc, 20, 0x80000000u | nameTable);
    pe::Put16(rsrc, nameTable + 14, std::uint16_t(names));
    for (std::uint32_t i = 0; i < names; ++i) {
        pe::Put32(rsrc, nameTable + 16 + 8 * i, i + 1);
        pe::Put32(rsrc, nameTable + 16 + 8 * i + 4, 0x80000000u | languageTable);
    }
    pe::Put16(rsrc, languageTable + 14, 1);
    pe::Put32(rsrc, languageTable + 16, 0x409);
    pe::Put32(rsrc, languageTable + 20, entry);
    pe::Put32(rsrc, entry, 0x2000 + entry + 16);
    pe::Put32(rsrc, entry + 4, dataSize);
    return rsrc;
}

// Tables and data shared through the directory's offsets: the walk is bounded
// by what the file holds, not by the tree they make. The fan-out of 65535
// types to one table of 65535 names (4.3e9 steps as a tree) is refused at
// once; small shares that fit the section read as their tree.
TEST(ReadResources, BoundsTheWalkByWhatTheFileHolds) {
    struct Case {
        const char* name;
        Bytes rsrc;
        const char* reason;  // nullptr: read, with `resources` resources
        std::size_t resources;
    };
    const Case cases[] = {
        {"65535 types share a table of 65535 names", FanOutResourceSection(65535, 65535),
         "reads more than its section holds", 0},
        {"300 types share a table of 300 names", FanOutResourceSection(300, 300), "reads more than its section holds",
         0},
        {"two types share a table of two names", FanOutResourceSection(2, 2), nullptr, 0},
        {"a data entry of 4 KiB under 4 names", SharedDataSection(4, 4096), "add up to more than the file holds", 0},
        {"a data entry of 4 KiB under one name", SharedDataSection(1, 4096), nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = MakeSyntheticPeWithSection({}, c.rsrc);
        if (!c.reason) {
            EXPECT_EQ(pe::ReadResources(image, pe::ParseHeaders(image)).items().size(), c.resources);
            continue;
        }
        try {
            pe::ReadResources(image, pe::ParseHeaders(image));
            ADD_FAILURE() << "accepted";
        } catch (const pe::EBadImage& e) {
            EXPECT_NE(e.message().find(c.reason), std::string::npos) << e.message();
        }
    }
}

// Random damage to the headers and the directory: the writer either succeeds
// or refuses with EBadImage; nothing else (the ASan build catches stray reads).
TEST(Rewrite, SurvivesRandomDamage) {
    for (const bool plus : {false, true}) {
        const Bytes good = MakeSyntheticPe({plus, true}, BigSet());
        std::mt19937 engine(plus ? 11 : 12);
        int refused = 0;
        for (int round = 0; round < 3000; ++round) {
            Bytes image = good;
            const int hits = 1 + int(engine() % 4);
            for (int k = 0; k < hits; ++k) {
                // Mostly the headers and the directory, where the pointers are.
                const std::size_t span = engine() % 2 ? 0x400 : 0x400 + 0x600;
                image[engine() % std::min(span, image.size())] = std::uint8_t(engine());
            }
            try {
                const pe::RewriteResult r = pe::ReplaceResources(image, SmallSet());
                pe::ReadResources(r.file, pe::ParseHeaders(r.file));
            } catch (const pe::EBadImage&) {
                ++refused;
            }
        }
        EXPECT_GT(refused, 0);
    }
}

#ifdef PAYPACK_STUB_FILE
// The stub as MinGW's linker wrote it: our layout of its own resources gives
// back the same file, and our checksum is the linker's.
TEST(RealStub, RewritingItsOwnResourcesGivesTheSameFile) {
    const Bytes stub = ReadFile(PAYPACK_STUB_FILE);
    const pe::ImageHeaders h = pe::ParseHeaders(stub);
    EXPECT_EQ(U32(stub, h.CheckSumOffset()), pe::ComputeChecksum(stub, h.CheckSumOffset()));
    const pe::ResourceSet resources = pe::ReadResources(stub, h);
    const pe::Resource* version = resources.Find(ResourceName::Id(pe::kRtVersion), ResourceName::Id(1));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(pe::SerializeVersionInfo(pe::ParseVersionInfo(version->data)), version->data);
    EXPECT_EQ(pe::ReplaceResources(stub, resources).file, stub);
}
#endif

TEST(VersionInfo, EditsSetTheNumbersAndTheTextsOfEveryTable) {
    // The stub's block: a fixed part and one Japanese string table.
    pe::VersionBlock root{u"VS_VERSION_INFO", false, Bytes(52, 0), {}};
    pe::Put32(root.value, 0, 0xFEEF04BD);
    pe::VersionBlock table{u"041104b0", true, {}, {}};
    table.children.push_back({u"CompanyName", true, {'K', 0, 0, 0}, {}});
    table.children.push_back({u"InternalName", true, {'S', 0, 0, 0}, {}});
    root.children.push_back({u"StringFileInfo", true, {}, {table}});
    pe::VersionEdits edits;
    edits.fileVersion = pe::VersionQuad{1, 2, 65535, 0};
    edits.productVersion = pe::VersionQuad{3, 0, 0, 7};
    edits.company = "株式会社カヴォ";
    edits.description = "アップデーター 🎮";
    edits.copyright = "© 2026";
    edits.product = "蒼環トルヴェリン";
    const Bytes edited = pe::EditVersionInfo(pe::SerializeVersionInfo(root), edits);
    const pe::VersionBlock back = pe::ParseVersionInfo(edited);
    EXPECT_EQ(pe::VersionString(back, u"CompanyName"), "株式会社カヴォ");
    EXPECT_EQ(pe::VersionString(back, u"FileDescription"), "アップデーター 🎮");
    EXPECT_EQ(pe::VersionString(back, u"LegalCopyright"), "© 2026");
    EXPECT_EQ(pe::VersionString(back, u"ProductName"), "蒼環トルヴェリン");
    EXPECT_EQ(pe::VersionString(back, u"FileVersion"), "1.2.65535.0");
    EXPECT_EQ(pe::VersionString(back, u"ProductVersion"), "3.0.0.7");
    EXPECT_EQ(pe::VersionString(back, u"InternalName"), "S");
    EXPECT_EQ(U32(back.value, 8), 0x00010002u);
    EXPECT_EQ(U32(back.value, 12), 0xFFFF0000u);
    EXPECT_EQ(U32(back.value, 16), 0x00030000u);
    EXPECT_EQ(U32(back.value, 20), 0x00000007u);
    EXPECT_EQ(pe::SerializeVersionInfo(back), edited);
}

TEST(VersionInfo, VersionNumbers) {
    EXPECT_EQ(pe::ParseVersionQuad("0.0.0.0", "--v"), (pe::VersionQuad{0, 0, 0, 0}));
    EXPECT_EQ(pe::ParseVersionQuad("65535.1.22.333", "--v"), (pe::VersionQuad{65535, 1, 22, 333}));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.65536", "1..3.4", "1.2.3.4 ", "a.b.c.d", "-1.2.3.4",
                            "1.2.3.0000001", "99999999999.1.1.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pe::ParseVersionQuad(bad, "--file-version"), base::Exception);
    }
}

TEST(VersionInfo, RefusesMalformedBlocks) {
    const Bytes good = pe::SerializeVersionInfo({u"VS_VERSION_INFO", false, Bytes(52, 0), {}});
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        Bytes truncated(good.begin(), good.begin() + cut);
        EXPECT_THROW(pe::ParseVersionInfo(truncated), pe::EBadImage) << cut;
    }
    Bytes longValue = good;
    pe::Put16(longValue, 2, 0x7000);
    EXPECT_THROW(pe::ParseVersionInfo(longValue), pe::EBadImage);
}

}  // namespace
