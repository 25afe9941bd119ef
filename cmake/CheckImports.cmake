# Fails unless every DLL that PROGRAM imports is a system DLL of Windows: a
# statically linked build names no libstdc++, libgcc or winpthread DLL, and
# nothing that could be picked up from the program's own folder. Fails too
# when it imports a function that a Windows 7 without the loader update of
# 2011 (KB2533623) lacks: such a program does not start there at all.
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  kernel32.dll user32.dll gdi32.dll advapi32.dll comctl32.dll shell32.dll msvcrt.dll
  ole32.dll oleaut32.dll shlwapi.dll comdlg32.dll imm32.dll)
set(loader_update_functions SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the import table of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM} has no import table")
endif()

set(imports)
set(foreign)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports ${dll})
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
# Each imported function is a line "<address> <hint> <name>" of the dump.
set(absent)
foreach(function IN LISTS loader_update_functions)
  if(dump MATCHES "[ \t]${function}[\r\n]")
    list(APPEND absent ${function})
  endif()
endforeach()
if(absent)
  list(JOIN absent ", " absent)
  message(NOTICE "functions Windows 7 may lack: ${absent}")  # one unwrapped line, for tests to match
  message(FATAL_ERROR "${PROGRAM} imports functions that Windows 7 without KB2533623 lacks: ${absent}")
endif()

list(JOIN imports ", " imports)
if(foreign)
  list(JOIN foreign ", " foreign)
  message(NOTICE "foreign imports: ${foreign}")  # one unwrapped line, for tests to match
  message(FATAL_ERROR "${PROGRAM} imports DLLs that are not system DLLs: ${foreign} (all: ${imports})")
endif()
message(STATUS "${PROGRAM} imports ${imports}")
