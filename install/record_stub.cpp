// TEMPORARY stand-in until the record of the windows branch is merged.
#include <windows.h>
#include "base/exception.h"
#include "install/record.h"
namespace install {
std::wstring ReadGameDir() {
    // The size is in bytes, as RegGetValueW counts them; a missing value, one too long for the
    // buffer or one not REG_SZ all read as "".
    wchar_t buf[1024]; DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KAVO\\TORVELIN", L"GameDir", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return L"";
    return buf;
}
void WriteGameDir(const std::wstring& folder) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\KAVO\\TORVELIN", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw base::Exception("キー TORVELIN の作成に失敗しました");
    const LONG rc = RegSetValueExW(key, L"GameDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), DWORD((folder.size() + 1) * sizeof(wchar_t)));
    // The key is closed before the status is checked, so a failed set still releases it.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw base::Exception("'GameDir' の設定に失敗しました");
}
}
