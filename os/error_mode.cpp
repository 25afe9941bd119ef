/*
 * Sets SEM_FAILCRITICALERRORS and keeps the error mode's other bits.
 */
#include "os/error_mode.h"

#include <windows.h>

namespace os {

void SendCriticalErrorsToCaller() { SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS); }

}  // namespace os
