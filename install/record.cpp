#include "install/record.h"

#include <vector>

#include "os/unicode.h"
#include "product/names.h"

namespace install {

namespace testing {
// Set by the record's tests alone: the fetch of a value's data fails, as when
// the value grows between the size query and the fetch, which no test can
// time. Every other failure of the record the tests make for real.
bool g_failDataFetch = false;
}  // namespace testing

RegistrySections::RegistrySections(std::wstring_view keyPath) {
    const std::wstring path(keyPath);
    // A key path the user may read but not change (an administrator's policy,
    // a game installed for all users) still gives its record to a read.
    createStatus_ = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
    if (createStatus_ != ERROR_SUCCESS) RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key_.put());
}

std::wstring RegistrySections::ReadString(std::wstring_view section, std::wstring_view name,
                                          std::wstring_view def) const {
    const std::wstring sectionZ(section), nameZ(name);
    os::UniqueKey sub;
    if (!key_ || RegOpenKeyExW(key_.get(), sectionZ.c_str(), 0, KEY_READ, sub.put()) != ERROR_SUCCESS)
        return std::wstring(def);

    DWORD type = 0, size = 0;
    if (RegQueryValueExW(sub.get(), nameZ.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::wstring(def);
    if (size == 0) return {};

    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    const LONG status = testing::g_failDataFetch ? ERROR_MORE_DATA
                                                 : RegQueryValueExW(sub.get(), nameZ.c_str(), nullptr, &type,
                                                                    reinterpret_cast<BYTE*>(text.data()), &got);
    if (status != ERROR_SUCCESS)
        throw ERegistryException(os::FillPlaceholder("'%s' の取得に失敗しました", name), DWORD(status));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(os::FillPlaceholder("'%s' のデータ型が不正です", name));
    // Up to the first NUL, or the end of the data for a value stored without
    // one; an odd last byte is no whole UTF-16 unit and is left out.
    const std::size_t units = got / sizeof(wchar_t);
    return std::wstring(text.data(), wcsnlen(text.data(), units));
}

void RegistrySections::WriteString(std::wstring_view section, std::wstring_view name, std::wstring_view value) {
    const std::wstring sectionZ(section), nameZ(name), valueZ(value);
    os::UniqueKey sub;
    const LONG created = key_ ? RegCreateKeyExW(key_.get(), sectionZ.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                KEY_ALL_ACCESS, nullptr, sub.put(), nullptr)
                              : createStatus_;
    if (created != ERROR_SUCCESS)
        throw ERegistryException(os::FillPlaceholder("キー %s の作成に失敗しました", section), DWORD(created));

    const auto bytes = DWORD((valueZ.size() + 1) * sizeof(wchar_t));
    const LONG set =
        RegSetValueExW(sub.get(), nameZ.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(valueZ.c_str()), bytes);
    if (set != ERROR_SUCCESS)
        throw ERegistryException(os::FillPlaceholder("'%s' の設定に失敗しました", name), DWORD(set));
}

std::wstring ReadGameDir() {
    std::wstring folder =
        RegistrySections(product::kRecordKey<wchar_t>.text)
            .ReadString(product::kRecordSection<wchar_t>.text, product::kRecordValue<wchar_t>.text, L"");
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

void WriteGameDir(std::wstring_view folder) {
    RegistrySections(product::kRecordKey<wchar_t>.text)
        .WriteString(product::kRecordSection<wchar_t>.text, product::kRecordValue<wchar_t>.text, folder);
}

}  // namespace install
