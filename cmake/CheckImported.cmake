# Fails unless PROGRAM imports every function of FUNCTIONS (separated by
# commas): for a call that only the entry point makes and that no test can
# watch from outside, the import shows that the program carries it.
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -DFUNCTIONS=<a,b> -P CheckImported.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the import table of ${PROGRAM}")
endif()
string(REPLACE "," ";" functions "${FUNCTIONS}")
set(missing)
foreach(function IN LISTS functions)
  # Each imported function is a line "<address> <hint> <name>" of the dump.
  if(NOT dump MATCHES "[ \t]${function}[\r\n]")
    list(APPEND missing ${function})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${PROGRAM} does not import ${missing}")
endif()
