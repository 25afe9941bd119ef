// TEMPORARY stand-in until the record of the windows branch is merged.
#include <windows.h>
#include "install/record.h"
namespace install {
std::wstring ReadGameDir() {
    wchar_t buf[1024]; DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KAVO\\TORVELIN", L"GameDir", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return L"";
    return buf;
}
void WriteGameDir(const std::wstring&) {}
}
