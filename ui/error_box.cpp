#include "ui/error_box.h"

#include <windows.h>

#include <new>
#include <vector>

#include "base/exception.h"
#include "os/sized_string.h"
#include "os/unicode.h"
#include "ui/disabled_windows.h"

namespace ui {
namespace {

constexpr char kOutOfMemory[] = "メモリが不足しています";
constexpr char kUnexpected[] = "予期しないエラーが発生しました";

}  // namespace

std::wstring ApplicationTitleFromPath(std::wstring_view modulePath) {
    const auto slash = modulePath.find_last_of(L"\\/:");
    std::wstring title(slash == std::wstring_view::npos ? modulePath : modulePath.substr(slash + 1));
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1) CharLowerBuffW(title.data() + 1, DWORD(title.size() - 1));
    return title;
}

std::wstring ApplicationTitle() {
    return ApplicationTitleFromPath(
        os::SizedString([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); }));
}

std::string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const base::Exception& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::exception& e) {
        return std::string(kUnexpected) + " (" + e.what() + ")";
    } catch (...) {
        return kUnexpected;
    }
}

std::wstring ErrorBoxText(std::string_view utf8Message) {
    std::wstring text = os::Widen(utf8Message);
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}

void ShowCurrentException() noexcept {
    try {
        const std::wstring text = ErrorBoxText(CurrentExceptionMessage());
        const std::wstring caption = ApplicationTitle();
        // Owned by this thread's active window when there is one; before any
        // window is on screen the box is task-modal on its own (owned by a
        // hidden window, it would have no taskbar button on Windows).
        HWND owner = GetActiveWindow();
        if (owner && !IsWindowVisible(owner)) owner = nullptr;
        OtherWindowsDisabled others(owner);
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | (owner ? 0 : MB_TASKMODAL));
    } catch (...) {
        // Out of memory while composing the box: say so without allocating.
        MessageBoxW(nullptr, L"メモリが不足しています.", nullptr, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
}

}  // namespace ui
