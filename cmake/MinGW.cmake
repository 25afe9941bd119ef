# Shared part of the MinGW-w64 toolchain files. The including file sets
# MINGW_TRIPLE and MINGW_WINEARCH before including this one.
#
# The -win32 compilers (the win32 thread model): the program has no threads of
# its own, and this model's runtime calls Windows directly where the -posix
# one links in winpthread (about 30 KiB of SETUP.EXE). GoogleTest gets the one
# thing it misses from tests/windows/gtest_port. Everything links statically so
# that a program's import table names system DLLs only (checked by the
# import_table test).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# The shipped build (MinSizeRel): unused code dropped, symbols stripped. No
# -fdata-sections: with it, MinGW's GCC gives each zero-filled object a .data
# section, which takes its size in the file, instead of .bss, which does not.
set(CMAKE_C_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG -ffunction-sections")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG -ffunction-sections")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s -Wl,--gc-sections")
# Resource scripts are UTF-8: the Japanese texts stay as they are in the sources.
set(CMAKE_RC_FLAGS_INIT "-c 65001")

# Windows programs built here run under Wine: tests through CTest, the program
# through scripts/run.sh. The wrapper keeps one prefix per build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;--prefix=${CMAKE_BINARY_DIR}/wineprefix;--arch=${MINGW_WINEARCH}")
