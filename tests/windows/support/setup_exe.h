// What the tests of a built program are given and what SETUP.EXE carries.
#pragma once

#include <string>
#include <vector>

#include "tests/windows/support/files.h"

namespace testsupport {

// The paths a test program takes on its command line (CTest gives host paths
// such as /work/build/x.exe), as Windows sees them; "-" gives an empty path.
// Prints `usage` and ends the program with 2 when their number differs from
// `count`. Call after testing::InitGoogleTest, which takes out its own flags.
std::vector<std::wstring> PathArguments(int argc, wchar_t** argv, int count, const char* usage);

// A resource of a program file, read without running it; empty when missing.
Bytes ResourceOf(const std::wstring& program, const wchar_t* name, const wchar_t* type);

// A text of a program file's version information, as SETUP.EXE and paypack -s
// write it (language 0411, code page 04b0); empty when missing.
std::wstring VersionText(const std::wstring& program, const wchar_t* key);

// The game SETUP.EXE carries, decoded from its payload resource.
Bytes CarriedGame(const std::wstring& setupExe);

}  // namespace testsupport
