// The pace of the search's status line, on a clock the test moves by hand:
// what is shown and when the message queue is pumped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "install/status_pacer.h"

namespace {

using install::StatusPacer;

std::uint64_t now = 0;
int clockReads = 0;
std::uint64_t TestClock() {
    ++clockReads;
    return now;
}

// What the pacer did, in order: "show X" and "pump".
struct Pacing {
    std::vector<std::wstring> log;
    StatusPacer pacer{[this](const std::wstring& folder) { log.push_back(L"show " + folder); },
                      [this] { log.push_back(L"pump"); }, TestClock};

    std::vector<std::wstring> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::wstring>;

class StatusPacerTest : public testing::Test {
protected:
    void SetUp() override {
        now = 1000;
        clockReads = 0;
    }
};

TEST_F(StatusPacerTest, TheFirstFolderIsShownAtOnceThenOnePerInterval) {
    Pacing p;
    p.pacer.Enter(L"D:\\");
    EXPECT_EQ(p.Take(), (Log{L"show D:\\", L"pump"}));

    now += 10;
    p.pacer.Enter(L"D:\\\\a");
    now += 19;  // 29 ms since the last pump
    p.pacer.Enter(L"D:\\\\a\\b");
    EXPECT_EQ(p.Take(), Log{});

    now += 1;  // 30 ms: the folder entered now is shown
    p.pacer.Enter(L"D:\\\\c");
    EXPECT_EQ(p.Take(), (Log{L"show D:\\\\c", L"pump"}));
    p.pacer.Enter(L"D:\\\\c\\d");
    EXPECT_EQ(p.Take(), Log{});

    // The interval counts from the last pump, however long ago it was.
    now += 5000;
    p.pacer.Enter(L"D:\\\\e");
    EXPECT_EQ(p.Take(), (Log{L"show D:\\\\e", L"pump"}));
}

// Each walk has its own pacer: its first folder is shown whatever the
// clock says, also when another walk has just shown one.
TEST_F(StatusPacerTest, EveryWalkShowsItsFirstFolder) {
    Pacing first, second;
    first.pacer.Enter(L"D:\\");
    second.pacer.Enter(L"E:\\");
    EXPECT_EQ(first.Take(), (Log{L"show D:\\", L"pump"}));
    EXPECT_EQ(second.Take(), (Log{L"show E:\\", L"pump"}));
}

TEST_F(StatusPacerTest, FinishNamesTheLastFolderEnteredWithoutAPump) {
    Pacing p;
    p.pacer.Enter(L"D:\\");
    p.pacer.Enter(L"D:\\\\a");
    p.pacer.Enter(L"D:\\\\a\\b");
    p.Take();
    p.pacer.Finish();
    EXPECT_EQ(p.Take(), Log{L"show D:\\\\a\\b"});
    p.pacer.Finish();  // already shown
    EXPECT_EQ(p.Take(), Log{});

    // A walk whose last folder was shown: nothing more.
    Pacing q;
    q.pacer.Enter(L"E:\\");
    q.Take();
    q.pacer.Finish();
    EXPECT_EQ(q.Take(), Log{});

    // A walk that entered nothing (stopped before it began): nothing at all.
    Pacing none;
    none.pacer.Finish();
    EXPECT_EQ(none.Take(), Log{});
}

// In a long listing the clock is read once per kEntriesPerLook entries, and
// the queue pumped when the interval has passed; the line catches up with
// the folder entered last if it lags.
TEST_F(StatusPacerTest, ALongListingPumpsAtTheSamePace) {
    constexpr unsigned kLook = StatusPacer::kEntriesPerLook;
    Pacing p;
    p.pacer.Enter(L"D:\\");
    now += 10;
    p.pacer.Enter(L"D:\\\\big");  // not shown yet
    p.Take();
    clockReads = 0;

    for (unsigned i = 1; i < kLook; ++i) p.pacer.Entry();
    EXPECT_EQ(clockReads, 0);
    now += 20;  // 30 ms since the pump on D:\ .
    p.pacer.Entry();
    EXPECT_EQ(clockReads, 1);
    EXPECT_EQ(p.Take(), (Log{L"show D:\\\\big", L"pump"}));

    // The line is current: later looks only pump, once the interval has passed.
    now += 29;
    for (unsigned i = 0; i < kLook; ++i) p.pacer.Entry();
    EXPECT_EQ(p.Take(), Log{});
    now += 1;
    for (unsigned i = 0; i < kLook - 1; ++i) p.pacer.Entry();
    EXPECT_EQ(p.Take(), Log{}) << "the clock is read only every " << kLook << " entries";
    p.pacer.Entry();
    EXPECT_EQ(p.Take(), Log{L"pump"});
    EXPECT_EQ(clockReads, 3);
}

// Entering a folder reads the clock, so the count of entries starts again.
TEST_F(StatusPacerTest, EnteringAFolderRestartsTheCountOfEntries) {
    constexpr unsigned kLook = StatusPacer::kEntriesPerLook;
    Pacing p;
    p.pacer.Enter(L"D:\\");
    for (unsigned i = 0; i < kLook - 1; ++i) p.pacer.Entry();
    now += 30;
    p.pacer.Enter(L"D:\\\\a");
    EXPECT_EQ(p.Take(), (Log{L"show D:\\", L"pump", L"show D:\\\\a", L"pump"}));
    clockReads = 0;
    now += 30;
    for (unsigned i = 0; i < kLook - 1; ++i) p.pacer.Entry();
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(p.Take(), Log{});
    p.pacer.Entry();
    EXPECT_EQ(p.Take(), Log{L"pump"});
}

// The steady clock that the dialog uses counts milliseconds: over a fifth of
// a second it agrees with the system's tick count (whose steps are up to
// 16 ms on Windows) to within a factor that leaves no other unit possible.
TEST(SteadyMilliseconds, CountsMilliseconds) {
    const std::uint64_t steadyStart = StatusPacer::SteadyMilliseconds();
    const ULONGLONG tickStart = GetTickCount64();
    ULONGLONG ticks = 0;
    while ((ticks = GetTickCount64() - tickStart) < 200) Sleep(1);
    const std::uint64_t steady = StatusPacer::SteadyMilliseconds() - steadyStart;
    EXPECT_GE(steady * 2, ticks);
    EXPECT_LE(steady, ticks * 2 + 32);
}

}  // namespace
