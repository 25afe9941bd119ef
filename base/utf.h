// UTF-8 and UTF-16, converted the same way everywhere: in SETUP.EXE (through
// os::Widen and os::Narrow, for the W functions), in the PE resource writer
// and in paypack, on Linux and on Windows alike. Portable code, no Windows API.
//
// Two policies. Texts that the program only passes on (messages, paths from
// the system) convert whatever they hold, each ill-formed piece becoming one
// U+FFFD: in UTF-8, a sequence that breaks off, up to where it breaks (the
// Unicode Standard's "maximal subpart"), or a byte that starts none; in
// UTF-16, an unpaired surrogate. A text that the user gives for a file to
// carry must be valid UTF-8, or Utf8ToUtf16OrThrow refuses it. Both keep
// embedded NULs: lengths come from the views, not from terminators.
//
// Char16 is the 16-bit code unit of the strings: char16_t, or wchar_t where
// that is 16 bits wide (Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/exception.h"

namespace base {
namespace utf {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kIllFormed = 0xFFFFFFFF;

struct Decoded {
    char32_t codePoint;  // kIllFormed for an ill-formed sequence
    std::size_t length;  // bytes taken, at least 1
};

// The sequence that starts at text[at] (at < text.size()). The second byte's
// range depends on the first (no overlong forms, no surrogates, nothing past
// U+10FFFF); the later ones are 80..BF.
inline Decoded DecodeOne(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t trail;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1, cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2, cp = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3, cp = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {kIllFormed, 1};
    }
    for (std::size_t k = 1; k <= trail; ++k) {
        if (at + k >= text.size()) return {kIllFormed, k};
        const auto c = static_cast<unsigned char>(text[at + k]);
        if (c < low || c > high) return {kIllFormed, k};
        cp = cp << 6 | (c & 0x3Fu);
        low = 0x80, high = 0xBF;
    }
    return {cp, trail + 1};
}

// kRefuse: throw for an ill-formed sequence, naming `what`; else substitute.
template <class Char16, bool kRefuse>
std::basic_string<Char16> ToUtf16(std::string_view utf8, [[maybe_unused]] std::string_view what) {
    static_assert(sizeof(Char16) == 2, "UTF-16 code units are 16 bits wide");
    std::basic_string<Char16> out;
    for (std::size_t at = 0; at < utf8.size();) {
        Decoded d = DecodeOne(utf8, at);
        if (d.codePoint == kIllFormed) {
            if constexpr (kRefuse) throw Exception(std::string(what) + " is not valid UTF-8");
            d.codePoint = kReplacement;
        }
        if (d.codePoint >= 0x10000) {  // a surrogate pair
            out.push_back(Char16(0xD800 + ((d.codePoint - 0x10000) >> 10)));
            d.codePoint = 0xDC00 + (d.codePoint & 0x3FF);
        }
        out.push_back(Char16(d.codePoint));
        at += d.length;
    }
    return out;
}

}  // namespace utf

// Ill-formed pieces become U+FFFD.
template <class Char16 = char16_t>
std::basic_string<Char16> Utf8ToUtf16(std::string_view utf8) {
    return utf::ToUtf16<Char16, false>(utf8, {});
}

// Throws Exception "`what` is not valid UTF-8" for an ill-formed text.
template <class Char16 = char16_t>
std::basic_string<Char16> Utf8ToUtf16OrThrow(std::string_view utf8, std::string_view what) {
    return utf::ToUtf16<Char16, true>(utf8, what);
}

// Unpaired surrogates become U+FFFD.
template <class Char16>
std::string Utf16ToUtf8(std::basic_string_view<Char16> utf16) {
    static_assert(sizeof(Char16) == 2, "UTF-16 code units are 16 bits wide");
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = char16_t(utf16[i]);
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < utf16.size() && char16_t(utf16[i + 1]) >= 0xDC00 && char16_t(utf16[i + 1]) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char16_t(utf16[++i]) - 0xDC00u);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = utf::kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
            continue;
        }
        // A lead byte of 110, 1110 or 11110 and the top bits, then six bits a byte.
        const int trail = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
        out.push_back(char(0xFF00u >> (trail + 1) | cp >> (6 * trail)));
        for (int k = trail; k-- > 0;) out.push_back(char(0x80 | (cp >> (6 * k) & 0x3F)));
    }
    return out;
}

inline std::string Utf16ToUtf8(std::u16string_view utf16) { return Utf16ToUtf8<char16_t>(utf16); }

}  // namespace base
