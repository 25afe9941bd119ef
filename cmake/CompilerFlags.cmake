# Warnings for our own targets; third-party code is built without them.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion)
endfunction()

# The Windows programs are built without RTTI: nothing in them asks a type at
# run time, and each class with virtual functions would carry its name and
# description in SETUP.EXE.
if(WIN32)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
endif()

# Sanitizer build of the host tests (the host-asan preset).
option(UPDATER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(UPDATER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer targets (the fuzz preset, clang): everything is instrumented for
# coverage and sanitized; only the fuzz targets link the fuzzer's main.
option(UPDATER_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang)" OFF)
if(UPDATER_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # assert() stays on under the optimised build type: a broken bound stops the run.
  add_compile_options(-UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()
