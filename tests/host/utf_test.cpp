// The one UTF-8/UTF-16 converter (base/utf.h) at its edges: what each
// ill-formed piece becomes, where the substituting policy and the refusing
// one part, and every scalar value there and back.
#include "base/utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

std::string Hex(const std::string& s) {
    std::string out;
    char unit[4];
    for (const char c : s) {
        std::snprintf(unit, sizeof unit, "%02X ", unsigned(static_cast<unsigned char>(c)));
        out += unit;
    }
    return out;
}

constexpr char16_t R = 0xFFFD;

TEST(Utf8ToUtf16, SubstitutesEachMaximalSubpartAndRefusesWhatItSubstitutes) {
    struct Case {
        std::string in;
        std::u16string out;  // substituted
    } cases[] = {
        // Well-formed: the first and last of each length, and the NUL kept.
        {"", u""},
        {"A\x7F", u"A\x7F"},
        {"\xC2\x80\xDF\xBF", u"\x80\x7FF"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", u"\x800\xD7FF\xE000\xFFFF"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},
        {"Aé蒼🎮", u"Aé蒼🎮"},
        {"a\0b"s, u"a\0b"s},
        // A byte that starts nothing, alone.
        {"\x80", {R}},
        {"a\x80"
         "b",
         {u'a', R, u'b'}},
        {"\x80\xBF"
         "A",
         {R, R, u'A'}},
        {"\xFF\xFE", {R, R}},
        {"\xF5\x80\x80\x80", {R, R, R, R}},
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        // Overlong forms: the lead byte cannot start them, so each byte alone.
        {"\xC0\xAF", {R, R}},
        {"\xC1\xBF", {R, R}},
        {"\xE0\x80\xAF", {R, R, R}},
        {"\xF0\x80\x80\xAF", {R, R, R, R}},
        // Surrogates and values past U+10FFFF encoded in UTF-8.
        {"\xED\xA0\x80", {R, R, R}},
        {"\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
        {"\xF4\x90\x80\x80", {R, R, R, R}},
        // Truncated: the start that was well-formed so far, as one.
        {"\xC3", {R}},
        {"\xE3\x81", {R}},
        {"\xF0\x9F\x8E", {R}},
        {"\xE3\x81"
         "A",
         {R, u'A'}},
        {"\xF0\x9F\x8E"
         "A",
         {R, u'A'}},
        {"\xE3\x81\xE3\x81\x82", {R, u'あ'}},
        {"\xE0\xA0\xC0", {R, R}},
        {"\xE3\x81\x00"s, {R, u'\0'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.in));
        EXPECT_EQ(base::Utf8ToUtf16(c.in), c.out);
        const bool wellFormed = c.out.find(R) == std::u16string::npos;
        if (wellFormed) {
            EXPECT_EQ(base::Utf8ToUtf16OrThrow(c.in, "--company"), c.out);
        } else {
            try {
                base::Utf8ToUtf16OrThrow(c.in, "--company");
                ADD_FAILURE() << "accepted";
            } catch (const base::Exception& e) {
                EXPECT_EQ(e.message(), "--company is not valid UTF-8");
            }
        }
    }
}

TEST(Utf16ToUtf8, SubstitutesEachUnpairedSurrogate) {
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"Aé蒼🎮\xFFFF", "Aé蒼🎮\xEF\xBF\xBF"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {u"a\0b"s, "a\0b"s},
        {u"a\xD83C", "a\xEF\xBF\xBD"},
        {u"\xD83C"
         u"A",
         "\xEF\xBF\xBD"
         "A"},
        {u"\xDFAE", "\xEF\xBF\xBD"},
        {u"\xDFAE\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"\xD83C\xD83C\xDFAE", "\xEF\xBF\xBD🎮"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.out));
        EXPECT_EQ(base::Utf16ToUtf8(c.in), c.out);
    }
}

// Every scalar value, U+0000 to U+10FFFF without the surrogates, in one
// text: to UTF-8 in the length its range takes, and back unchanged under
// both policies.
TEST(Utf, EveryScalarValueThereAndBack) {
    std::u16string all;
    std::size_t utf8Length = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp >= 0x10000) {
            all.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            all.push_back(char16_t(cp));
        }
        utf8Length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    const std::string utf8 = base::Utf16ToUtf8(all);
    EXPECT_EQ(utf8.size(), utf8Length);
    EXPECT_TRUE(base::Utf8ToUtf16(utf8) == all);
    EXPECT_TRUE(base::Utf8ToUtf16OrThrow(utf8, "all") == all);
}

}  // namespace
