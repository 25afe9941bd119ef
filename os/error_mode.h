// The process's error mode, set at start-up: a drive without a disk (an empty
// card reader or DVD drive that the directory chooser touches) must give the
// caller an error code, not Windows' "no disk in the drive" box.
#pragma once

namespace os {

// Adds SEM_FAILCRITICALERRORS to the error mode and keeps every bit already
// set (SetErrorMode replaces the whole mode; a parent process or a
// compatibility setting may have set others, such as SEM_NOGPFAULTERRORBOX).
// SEM_NOOPENFILEERRORBOX concerns only the 16-bit OpenFile function, which
// the program does not use, so it is not added.
void SendCriticalErrorsToCaller();

}  // namespace os
