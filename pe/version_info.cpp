/*
 * Reads, edits and writes a tree of version information blocks, each a length, a value length, a
 * type, a zero-terminated UTF-16 key, a value and child blocks, aligned to 4 bytes.
 * EditVersionInfo parses the whole tree with ParseBlock, overwrites the fixed version numbers,
 * sets string values in every string table, and then Write lays the tree out again from scratch.
 * VersionString reads a value back from the first string table only.
 */
#include "pe/version_info.h"

#include "base/utf.h"

namespace pe {
namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr int kMaxDepth = 8;

VersionBlock ParseBlock(const Reader& r, std::size_t at, std::size_t end, int depth) {
    if (depth > kMaxDepth) throw EBadImage("the version information nests too deeply");
    const std::uint16_t length = r.U16(at);
    // The 6-byte header must fit and the block must stay within its parent; a length of at least 6
    // also makes the child loop below always advance.
    if (length < 6 || length > end - at) throw EBadImage("the version information is malformed");
    const std::size_t blockEnd = at + length;
    const std::uint16_t valueLength = r.U16(at + 2), type = r.U16(at + 4);
    VersionBlock b;
    b.text = type == 1;
    std::size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > blockEnd) throw EBadImage("the version information has an unterminated key");
        const char16_t c = char16_t(r.U16(p));
        if (c == 0) break;
        b.key.push_back(c);
    }
    p = AlignUp(p + 2, 4);
    // For a text block the value length counts UTF-16 units, so 5 means 10 bytes; otherwise it
    // counts bytes.
    const std::size_t valueBytes = b.text ? 2u * valueLength : valueLength;
    if (valueBytes) {
        if (p + valueBytes > blockEnd) throw EBadImage("the version information has a value past its block");
        b.value = r.Slice(p, valueBytes);
        p = AlignUp(p + valueBytes, 4);
    }
    // Children follow until fewer than 6 bytes remain in the block; a trailing remnant shorter
    // than a header is ignored.
    while (p + 6 <= blockEnd) {
        b.children.push_back(ParseBlock(r, p, blockEnd, depth + 1));
        p = AlignUp(p + r.U16(p), 4);
    }
    return b;
}

void Write(Bytes& out, const VersionBlock& b) {
    PadTo(out, 4);
    const std::size_t start = out.size();
    Append16(out, 0);  // wLength, filled in below
    Append16(out, std::uint16_t(b.text ? b.value.size() / 2 : b.value.size()));
    Append16(out, b.text ? 1 : 0);
    for (char16_t c : b.key) Append16(out, c);
    Append16(out, 0);
    PadTo(out, 4);
    out.insert(out.end(), b.value.begin(), b.value.end());
    for (const VersionBlock& child : b.children) Write(out, child);
    if (out.size() - start > 0xFFFF) throw base::Exception("the version information is too large");
    // Written last because the length covers the key, the value and every child, which is known
    // only once the recursion returns; the field is 16-bit, hence the check above.
    Put16(out, start, std::uint16_t(out.size() - start));
}

Bytes TextValue(const std::u16string& text) {
    Bytes v;
    for (char16_t c : text) Append16(v, c);
    Append16(v, 0);
    return v;
}

std::u16string QuadText(const VersionQuad& q) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        if (i) s += '.';
        s += std::to_string(q[i]);
    }
    return std::u16string(s.begin(), s.end());
}

void SetString(VersionBlock& table, const std::u16string& key, const std::u16string& text) {
    // 30000 units plus the terminator make 60002 value bytes, which with the header and the keys
    // used here keeps one string block under the 16-bit length; whole tables are checked in Write.
    if (text.size() > 30000) throw base::Exception("a version text is too long");
    for (VersionBlock& s : table.children) {
        if (s.key == key) {
            s.text = true;
            s.value = TextValue(text);
            return;
        }
    }
    table.children.push_back({key, true, TextValue(text), {}});
}

void SetFixed(VersionBlock& root, std::size_t at, const VersionQuad& q) {
    if (root.value.size() < 52 || Reader(root.value, "").U32(0) != kFixedSignature)
        throw base::Exception("the stub's version information has no fixed file information");
    Put32(root.value, at, std::uint32_t(q[0]) << 16 | q[1]);
    Put32(root.value, at + 4, std::uint32_t(q[2]) << 16 | q[3]);
}

}  // namespace

VersionBlock* VersionBlock::Child(const std::u16string& name) {
    for (VersionBlock& c : children)
        if (c.key == name) return &c;
    return nullptr;
}

VersionBlock ParseVersionInfo(const Bytes& data) {
    const Reader r(data, "the version information");
    return ParseBlock(r, 0, data.size(), 0);
}

Bytes SerializeVersionInfo(const VersionBlock& root) {
    Bytes out;
    Write(out, root);
    return out;
}

VersionQuad ParseVersionQuad(const std::string& text, const std::string& option) {
    const base::Exception bad(option + ": '" + text + "' is not a version A.B.C.D of four numbers up to 65535");
    VersionQuad q{};
    std::size_t p = 0;
    for (int i = 0; i < 4; ++i) {
        if (i && (p >= text.size() || text[p++] != '.')) throw bad;
        std::uint32_t v = 0;
        const std::size_t start = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 6) v = v * 10 + (text[p++] - '0');
        if (p == start || v > 65535) throw bad;
        q[i] = std::uint16_t(v);
    }
    if (p != text.size()) throw bad;
    return q;
}

Bytes EditVersionInfo(const Bytes& data, const VersionEdits& e) {
    VersionBlock root = ParseVersionInfo(data);
    if (e.fileVersion) SetFixed(root, 8, *e.fileVersion);
    if (e.productVersion) SetFixed(root, 16, *e.productVersion);
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    if (e.company) strings.emplace_back(u"CompanyName", base::Utf8ToUtf16OrThrow(*e.company, "--company"));
    if (e.description)
        strings.emplace_back(u"FileDescription", base::Utf8ToUtf16OrThrow(*e.description, "--description"));
    if (e.fileVersion) strings.emplace_back(u"FileVersion", QuadText(*e.fileVersion));
    if (e.copyright) strings.emplace_back(u"LegalCopyright", base::Utf8ToUtf16OrThrow(*e.copyright, "--copyright"));
    if (e.product) strings.emplace_back(u"ProductName", base::Utf8ToUtf16OrThrow(*e.product, "--product"));
    if (e.productVersion) strings.emplace_back(u"ProductVersion", QuadText(*e.productVersion));
    if (!strings.empty()) {
        VersionBlock* info = root.Child(u"StringFileInfo");
        if (!info || info->children.empty())
            throw base::Exception("the stub's version information has no string table");
        // The same strings go into every table under the first StringFileInfo block, and keys a
        // table lacks are appended to it.
        for (VersionBlock& table : info->children)
            for (const auto& [key, text] : strings) SetString(table, key, text);
    }
    return SerializeVersionInfo(root);
}

std::optional<std::string> VersionString(const VersionBlock& root, const std::u16string& key) {
    for (const VersionBlock& info : root.children) {
        if (info.key != u"StringFileInfo" || info.children.empty()) continue;
        // Only the first string table of each StringFileInfo is searched; the value is read as
        // little-endian UTF-16 up to a zero unit, and an odd trailing byte is ignored.
        for (const VersionBlock& s : info.children.front().children) {
            if (s.key != key) continue;
            std::u16string text;
            for (std::size_t i = 0; i + 1 < s.value.size(); i += 2) {
                const char16_t c = char16_t(s.value[i] | s.value[i + 1] << 8);
                if (c == 0) break;
                text.push_back(c);
            }
            return base::Utf16ToUtf8(text);
        }
    }
    return std::nullopt;
}

}  // namespace pe
