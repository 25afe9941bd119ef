# The product: 32-bit SETUP.EXE (the `windows` preset). Its tests run under
# wine32 in a 32-bit prefix where the host can execute 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
