/*
 * Enter shows a folder at once on the first call or when kInterval milliseconds have passed since
 * the last pump; otherwise it keeps the folder as pending. Entry reads the clock only every
 * kEntriesPerLook entries, and when the interval is up it shows any pending folder and pumps.
 * Finish shows the pending folder without pumping. All three share last_ and behind_.
 */
#include "install/status_pacer.h"

#include <windows.h>

namespace install {

StatusPacer::StatusPacer(const Show& show, const Pump& pump, Clock clock) : show_(show), pump_(pump), clock_(clock) {}

void StatusPacer::Enter(const std::wstring& folder) {
    const std::uint64_t now = clock_();
    // A new listing starts its own count toward kEntriesPerLook.
    entries_ = 0;
    // With last_ at 1000 and kInterval 30, a folder entered at 1029 is held as pending, and one
    // entered at 1030 is shown.
    if (!started_ || now - last_ >= kInterval) {
        started_ = true;
        behind_ = false;
        show_(folder);
        last_ = now;
        pump_();
    } else {
        lastEntered_ = folder;
        behind_ = true;
    }
}

void StatusPacer::Entry() {
    if (++entries_ < kEntriesPerLook) return;
    entries_ = 0;
    const std::uint64_t now = clock_();
    if (now - last_ < kInterval) return;
    // The pending folder is painted before the pump, so the user acts on a current line.
    Finish();
    last_ = now;
    pump_();
}

void StatusPacer::Finish() {
    if (!behind_) return;
    behind_ = false;
    show_(lastEntered_);
}

std::uint64_t StatusPacer::SteadyMilliseconds() {
    static LARGE_INTEGER frequency;  // fixed at boot: asked once
    // A zero frequency means it has not been asked yet.
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    // Whole seconds and the rest apart: ticks * 1000 could overflow.
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

}  // namespace install
