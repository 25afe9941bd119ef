// Whether the program runs with an administrator's full rights: what decides
// if starting it again as administrator could get past a refused access.
#pragma once

namespace os {

// True when the process token is elevated (TokenElevation), and also when the
// system cannot tell (no such query before Windows Vista, where there is no
// elevation to ask for).
bool ProcessIsElevated();

}  // namespace os
