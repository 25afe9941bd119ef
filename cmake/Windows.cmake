# The Windows side of the build: the stub SETUP_STUB.EXE, SETUP.EXE made from
# it by paypack -s, the demo game it carries by default, and the tests that run
# under Wine. Host tools that run at build time (paypack, make_test_containers)
# are built natively from the same sources in <build>/host-tools, so the
# Windows presets need nothing prebuilt. paypack carries this build's stub for
# paypack -s.
#
# UPDATER_STUB_ONLY: only the stub (the host presets build it this way for
# their paypack).
enable_language(RC)
option(UPDATER_STUB_ONLY "Build only SETUP_STUB.EXE, the stub that paypack -s carries" OFF)
if(UPDATER_STUB_ONLY)
  add_subdirectory(os)
  add_subdirectory(ui)
  add_subdirectory(install)
  add_subdirectory(shell)
  return()
endif()

include(cmake/HostTools.cmake)

add_subdirectory(os)
add_subdirectory(ui)
add_subdirectory(install)
add_subdirectory(tools/demo_game)
add_subdirectory(shell)
add_subdirectory(tools/paypack)
add_host_tools()

option(UPDATER_WINDOWS_TESTS "Build the tests that run under Wine" ON)
if(UPDATER_WINDOWS_TESTS)
  add_subdirectory(tests/windows)
  add_subdirectory(tests/e2e)
  add_subdirectory(bench)
  # The seed corpora replayed by the Windows build: the 32-bit decoder's
  # bounds meet the same cases as the native one.
  add_subdirectory(fuzz)
endif()
