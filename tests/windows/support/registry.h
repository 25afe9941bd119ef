// Registry states that the tests make for real under Wine.
#pragma once

#include <windows.h>

#include <sddl.h>  // after <windows.h>, which it needs

#include <string>

#include "os/handle.h"

namespace testsupport {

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
