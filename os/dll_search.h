// The process's DLL search order, restricted before anything loads a DLL by
// name: a DLL planted beside the program (a downloads folder) or in the
// current folder must not be loaded in place of the system's own.
#pragma once

#include <windows.h>

namespace os {

// Where `kernel32` has SetDefaultDllDirectories (Windows 8 on, and Windows 7
// with the loader update of 2011, KB2533623), loads by name search System32
// only, and true is returned. The function is looked up at run time: as an
// import it would keep the program from starting on a Windows 7 without it.
//
// Without it, the strongest restriction that system has, and false: the
// current folder leaves the search order, and the DLLs that the themed
// controls load by name are loaded from System32 first, so that those loads
// find them loaded. The program's own folder still comes first for any other
// DLL loaded by name.
bool RestrictDllSearch(HMODULE kernel32);

}  // namespace os
