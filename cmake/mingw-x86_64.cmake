# The same sources built for 64-bit Windows (the `windows-x64` preset): the test
# flavour for hosts that cannot execute 32-bit code, run under wine64 in a
# 64-bit prefix. Nothing of it ships.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(MINGW_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
