// The error mode that SETUP.EXE sets at start-up (os/error_mode.h), set here in
// the test's own process: Wine keeps a process's mode to itself, so it cannot
// be read from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include "os/error_mode.h"

namespace {

// Modes a process may start with: the default, bits that a parent process or
// a compatibility setting set, and the bit already there.
TEST(ErrorMode, CriticalErrorsGoToTheCallerAndEveryOtherBitStays) {
    const UINT before[] = {0, SEM_NOGPFAULTERRORBOX, SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX,
                           SEM_FAILCRITICALERRORS, SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX};
    for (const UINT mode : before) {
        SCOPED_TRACE(mode);
        SetErrorMode(mode);
        ASSERT_EQ(GetErrorMode(), mode);
        os::SendCriticalErrorsToCaller();
        EXPECT_EQ(GetErrorMode(), mode | SEM_FAILCRITICALERRORS);
    }
}

}  // namespace
