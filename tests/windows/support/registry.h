// The registry as the tests make it under Wine: the game folder record of the
// test prefix (its names in product/names.h), kept and put back around a test,
// and keys that deny access for real.
#pragma once

#include <windows.h>

#include <sddl.h>  // after <windows.h>, which it needs

#include <optional>
#include <string>
#include <vector>

#include "os/handle.h"

namespace testsupport {

// The record's section (key path and subkey) below HKEY_CURRENT_USER.
std::wstring RecordSectionPath();

// Records `folder` (with its trailing separator) as the game folder; a value
// of any type and data with SetRecordRaw. Throw std::runtime_error when the
// key cannot be made.
void SetRecord(const std::wstring& folder);
void SetRecordRaw(DWORD type, const void* data, DWORD size);
// Removes the record's key path with everything below it.
void DeleteRecord();
// The record's folder; none when the value is missing or no string.
std::optional<std::wstring> ReadRecord();

// Keeps the record as it was and puts it back afterwards.
class RecordBackup {
public:
    RecordBackup();
    ~RecordBackup();
    RecordBackup(const RecordBackup&) = delete;
    RecordBackup& operator=(const RecordBackup&) = delete;

private:
    struct Saved {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::optional<Saved> saved_;
};

// A key (created when missing) that denies everyone setting values and
// creating subkeys, for as long as this lives: opening it for full access
// fails with ERROR_ACCESS_DENIED, reading still works.
class DeniedKey {
public:
    DeniedKey(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {
        RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
        SetDacl(L"D:(D;;0x0006;;;WD)(A;;KA;;;WD)");  // no KEY_SET_VALUE, no KEY_CREATE_SUB_KEY
    }
    ~DeniedKey() { SetDacl(L"D:(A;;KA;;;WD)"); }
    DeniedKey(const DeniedKey&) = delete;
    DeniedKey& operator=(const DeniedKey&) = delete;

    // Whether the denial holds: a fresh opening for full access fails.
    bool Denies() const {
        os::UniqueKey probe;
        return RegOpenKeyExW(root_, path_.c_str(), 0, KEY_ALL_ACCESS, probe.put()) == ERROR_ACCESS_DENIED;
    }

private:
    void SetDacl(const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return;
        RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
    }

    HKEY root_;
    std::wstring path_;
    os::UniqueKey key_;
};

}  // namespace testsupport
