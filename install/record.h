// The game folder record: below HKEY_CURRENT_USER a key path, its subkey (the
// section) and a REG_SZ value, named in product/names.h; shared with the game
// itself. The folder is stored with its trailing "\"; a record that lacks it
// (some installer's) reads back with it.
//
// RegistrySections reads a registry key path as an ini file: its subkeys are
// the sections, their named values the entries. Every use of the record
// creates one, does one read or one write, and lets it go. Strings go through
// the W functions; the registry keeps text as UTF-16 either way, so the game's
// ANSI reads see what an ANSI write would have stored.
#pragma once

#include <string>
#include <string_view>

#include "base/exception.h"
#include "os/handle.h"

namespace install {

// A failure of the registry carries the status code the registry returned as
// its system error; a value of the wrong type carries none.
class ERegistryException : public base::Exception {
public:
    using Exception::Exception;
};

class RegistrySections {
public:
    // Opens the key path below HKEY_CURRENT_USER with full access, creating it
    // when missing, or else for reading only; a failure is not reported (reads
    // then give their default, writes fail as if the section could not be
    // created, with the status of the key path's creation). Reads ask for no
    // more than read access, as the game does.
    explicit RegistrySections(std::wstring_view keyPath);

    // The default when the section cannot be opened or the value is missing;
    // "" for a zero-length value; a REG_SZ or REG_EXPAND_SZ value up to its
    // first NUL, unexpanded. Throws ERegistryException for any other type
    // ("'<name>' のデータ型が不正です") or when the data cannot be fetched
    // ("'<name>' の取得に失敗しました").
    std::wstring ReadString(std::wstring_view section, std::wstring_view name, std::wstring_view def) const;

    // Creates the section when missing ("キー <section> の作成に失敗しました")
    // and sets the value as REG_SZ, replacing any earlier value whatever its
    // type ("'<name>' の設定に失敗しました").
    void WriteString(std::wstring_view section, std::wstring_view name, std::wstring_view value);

private:
    os::UniqueKey key_;
    // Why the key path could not be opened with full access; ERROR_SUCCESS
    // when it could.
    LONG createStatus_ = ERROR_SUCCESS;
};

// The record as its callers use it: the recorded folder, "" when none. It
// ends in a separator, so that a file name appended to it names a file in the
// folder: "\" is appended unless the record ends in "\" or "/" already. The
// record itself is left as it is.
std::wstring ReadGameDir();
// `folder` as it is to be stored, its trailing "\" already appended.
void WriteGameDir(std::wstring_view folder);

}  // namespace install
