// Tests that start SETUP.EXE must set the real game folder record of the test
// prefix (the program reads HKEY_CURRENT_USER\Software\KAVO\TORVELIN). This
// keeps what was there and puts it back afterwards.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "os/handle.h"

namespace testsupport {

class RecordBackup {
public:
    RecordBackup() {
        os::UniqueKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kSection, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key.get(), L"GameDir", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
        std::vector<BYTE> data(size);
        RegQueryValueExW(key.get(), L"GameDir", nullptr, &type, data.data(), &size);
        saved_ = Saved{type, data};
    }
    ~RecordBackup() {
        os::UniqueKey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
            ERROR_SUCCESS)
            return;
        if (saved_)
            RegSetValueExW(key.get(), L"GameDir", 0, saved_->type, saved_->data.data(), DWORD(saved_->data.size()));
        else
            RegDeleteValueW(key.get(), L"GameDir");
    }
    RecordBackup(const RecordBackup&) = delete;
    RecordBackup& operator=(const RecordBackup&) = delete;

    // Records `folder` (with its trailing separator) as the game folder.
    static void Set(const std::wstring& folder) {
        os::UniqueKey key;
        RegCreateKeyExW(HKEY_CURRENT_USER, kSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        RegSetValueExW(key.get(), L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD((folder.size() + 1) * sizeof(wchar_t)));
    }

private:
    static constexpr wchar_t kSection[] = L"Software\\KAVO\\TORVELIN";
    struct Saved {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::optional<Saved> saved_;
};

}  // namespace testsupport
