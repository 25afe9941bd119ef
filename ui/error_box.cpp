#include "ui/error_box.h"

#include <windows.h>

#include <iterator>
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

ErrorReport CurrentError() {
    try {
        throw;
    } catch (const base::Exception& e) {
        return {e.message(), e.systemError(), e.advice(), e.advicePlace()};
    } catch (const std::bad_alloc&) {
        return {kOutOfMemory, 0, nullptr};
    } catch (const std::exception& e) {
        return {std::string(kUnexpected) + " (" + e.what() + ")", 0, nullptr};
    } catch (...) {
        return {kUnexpected, 0, nullptr};
    }
}

std::wstring ErrorBoxText(std::string_view utf8Message) {
    std::wstring text = os::Widen(utf8Message);
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}

std::wstring ErrorBoxText(const ErrorReport& report) {
    std::wstring text = ErrorBoxText(report.message);
    const auto addLine = [&text](const std::wstring& line) {
        if (line.empty()) return;
        text += L'\n';
        text += line;
    };
    if (!report.advice || report.advicePlace == base::AdvicePlace::BelowSystemLine)
        addLine(SystemErrorLine(report.systemError));
    if (report.advice) addLine(os::Widen(report.advice));
    return text;
}

std::wstring SystemErrorLine(std::uint32_t code) {
    // The system's texts are a line or two; one that does not fit is left out.
    wchar_t text[512];
    const DWORD length = code ? FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                               code, 0, text, DWORD(std::size(text)), nullptr)
                              : 0;
    DWORD end = 0;
    while (end < length && text[end] != L'\r' && text[end] != L'\n') ++end;
    while (end > 0 && text[end - 1] == L' ') --end;
    return std::wstring(text, end);
}

void ShowCurrentException() noexcept {
    try {
        const std::wstring text = ErrorBoxText(CurrentError());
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
