// GoogleTest's own customisation point, found ahead of its empty default.
//
// The Windows build uses the compiler's win32 thread model, whose library
// has no std::mutex or std::condition_variable (the shipped program has no
// threads, and that model keeps the POSIX threads runtime out of it).
// GoogleTest has its own Windows mutex and thread-local storage and needs the
// standard ones only for Notification, which lets its own thread helpers
// start together; this one waits on an atomic flag instead.
#ifndef UPDATER_GTEST_CUSTOM_PORT_H_
#define UPDATER_GTEST_CUSTOM_PORT_H_

#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true, std::memory_order_release); }

    void WaitForNotification() {
        while (!notified_.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#endif  // UPDATER_GTEST_CUSTOM_PORT_H_
