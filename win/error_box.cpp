// TEMPORARY stand-in until the error box of the windows branch is merged.
#include "win/error_box.h"

#include <windows.h>

#include <exception>

#include "base/exception.h"
#include "win/unicode.h"

namespace win {
void ShowCurrentException() noexcept {
    try {
        throw;
    } catch (const base::Exception& e) {
        MessageBoxW(nullptr, Widen(e.message()).c_str(), L"Setup", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    } catch (...) {
        MessageBoxW(nullptr, L"?", L"Setup", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
}
}  // namespace win
