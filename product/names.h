// The product's names: what SETUP.EXE, paypack -s and the tests agree on, each
// spelled here once. Portable (no <windows.h>), so that SETUP.EXE, paypack on
// Linux and Windows and the tests can all include it. The generic layers
// (ui/, payload/update/, os/, pe/) never do: they take these names as
// parameters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace product {

// An ASCII name in the character type its user needs: wchar_t for the W
// functions of Windows, char16_t for PE resource names (paypack -s, on any
// system), char for UTF-8 texts.
template <class Char, std::size_t N>
struct Name {
    Char text[N];  // NUL-terminated
};

template <class Char, std::size_t N>
consteval Name<Char, N> Spell(const char (&ascii)[N]) {
    Name<Char, N> name{};
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<unsigned char>(ascii[i]) > 0x7F) throw "a product name must be ASCII";
        name.text[i] = static_cast<Char>(ascii[i]);
    }
    return name;
}

// The game executable in the game folder, which the update replaces.
template <class Char>
inline constexpr auto kGameExecutable = Spell<Char>("TORVELIN.EXE");
// Where the update writes the new executable before moving it over the old
// one: beside it, under a name no longer than the game executable's.
template <class Char>
inline constexpr auto kTemporaryFile = Spell<Char>("TORVELIN.$$$");

// The named mutex that lets only one SETUP.EXE run at a time.
template <class Char>
inline constexpr auto kSingleInstanceMutex = Spell<Char>("DRX_SETUP");

// The game folder record, shared with the game itself: below
// HKEY_CURRENT_USER the key path, its subkey (the section) and the value.
template <class Char>
inline constexpr auto kRecordKey = Spell<Char>("Software\\KAVO");
template <class Char>
inline constexpr auto kRecordSection = Spell<Char>("TORVELIN");
template <class Char>
inline constexpr auto kRecordValue = Spell<Char>("GameDir");

// The marker file that only the game folder holds; the search takes its name
// with the ASCII letters in any case.
template <class Char>
inline constexpr auto kMarkerFile = Spell<Char>("MG_DATA.MBL");

// The window classes of SETUP.EXE's forms and of their images.
template <class Char>
inline constexpr auto kFormClass = Spell<Char>("TorvelinForm");
template <class Char>
inline constexpr auto kImageClass = Spell<Char>("TorvelinImage");

// SETUP.EXE's resources that carry the game, all of type RT_RCDATA: the
// payload container, its PayloadInfo record (payload/payload_info.h) and, when
// the publisher named the executables the update replaces (paypack -s
// --replaces), their AcceptedOriginals record (payload/originals.h). paypack
// -s writes them into the stub; the update reads them.
inline constexpr std::uint16_t kPayloadResourceType = 10;  // RT_RCDATA
template <class Char>
inline constexpr auto kPayloadResource = Spell<Char>("EXE");
template <class Char>
inline constexpr auto kPayloadInfoResource = Spell<Char>("EXE_INFO");
template <class Char>
inline constexpr auto kAcceptedOriginalsResource = Spell<Char>("EXE_ORIGINALS");

}  // namespace product
