// The one deadline of the Windows tests, and waiting for a condition.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// How long a test waits for something that must happen (a window to appear, a
// program to end) before it gives up and fails. Generous: Wine on a loaded
// machine can take seconds to bring a window up; it only bounds a hang.
inline constexpr Duration kDeadline = 60s;

// Polls `done` until it holds or `deadline` passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, Duration deadline = kDeadline);

}  // namespace testsupport
