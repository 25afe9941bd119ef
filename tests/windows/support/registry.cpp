/*
 * Reads, writes and removes the game folder record under HKEY_CURRENT_USER, using the key and
 * value names from product/names.h. RecordBackup saves the value's type and raw bytes when it is
 * constructed. On destruction it writes them back, or deletes the value if there was none.
 */
#include "tests/windows/support/registry.h"

#include <stdexcept>

#include "product/names.h"

namespace testsupport {
namespace {

// Built once during static initialisation, so every function here shares the same section path.
const std::wstring kSection = RecordSectionPath();
constexpr const wchar_t* kValue = product::kRecordValue<wchar_t>.text;

}  // namespace

std::wstring RecordSectionPath() {
    return std::wstring(product::kRecordKey<wchar_t>.text) + L"\\" + product::kRecordSection<wchar_t>.text;
}

// The section is created when missing. `size` is a byte count passed through unchanged, so data of
// any type, even a string without a terminator, can be stored.
void SetRecordRaw(DWORD type, const void* data, DWORD size) {
    os::UniqueKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSection.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the record's key (error " + std::to_string(GetLastError()) + ")");
    RegSetValueExW(key.get(), kValue, 0, type, static_cast<const BYTE*>(data), size);
}

void SetRecord(const std::wstring& folder) {
    // The size counts the terminating L'\0': a 3-character folder stores 8 bytes.
    SetRecordRaw(REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

// Deletes the whole top key named by kRecordKey with everything below it, not just the section.
void DeleteRecord() { RegDeleteTreeW(HKEY_CURRENT_USER, product::kRecordKey<wchar_t>.text); }

std::optional<std::wstring> ReadRecord() {
    wchar_t buf[1024];
    DWORD size = sizeof buf;
    // RRF_RT_REG_SZ makes RegGetValueW reject values of other types. A value that does not fit the
    // 1024-character buffer also fails, and both cases give none.
    if (RegGetValueW(HKEY_CURRENT_USER, kSection.c_str(), kValue, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buf);
}

RecordBackup::RecordBackup() {
    os::UniqueKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSection.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    DWORD type = 0, size = 0;
    // A first query with no buffer only yields the type and size. A missing key or value leaves
    // saved_ empty, which the destructor turns into deleting the value.
    if (RegQueryValueExW(key.get(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    std::vector<BYTE> data(size);
    RegQueryValueExW(key.get(), kValue, nullptr, &type, data.data(), &size);
    saved_ = Saved{type, data};
}

RecordBackup::~RecordBackup() {
    os::UniqueKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSection.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    if (saved_)
        RegSetValueExW(key.get(), kValue, 0, saved_->type, saved_->data.data(), DWORD(saved_->data.size()));
    else
        RegDeleteValueW(key.get(), kValue);
}

}  // namespace testsupport
