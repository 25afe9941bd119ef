# Builds the host tools natively (gcc, not the cross compiler) as a nested
# project of the same sources, and names them for the Windows build:
#   PAYPACK, MAKE_TEST_CONTAINERS  paths of the built programs
#   host_tools                     the target to depend on
# Their paypack carries this build's SETUP_STUB.EXE for -s (it makes the
# build's SETUP.EXE), so the target is added by add_host_tools() once the
# stub's target exists; the paths above are known at once, for the custom
# commands that run the tools.
include(ExternalProject)

set(HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(PAYPACK ${HOST_TOOLS_DIR}/tools/paypack/paypack)
set(MAKE_TEST_CONTAINERS ${HOST_TOOLS_DIR}/tests/windows/containers/make_test_containers)

function(add_host_tools)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${HOST_TOOLS_DIR}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DUPDATER_TOOLS_ONLY=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
               -DPAYPACK_STUB=$<TARGET_FILE:setup_stub>
    DEPENDS setup_stub
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target paypack make_test_containers -j 1
    INSTALL_COMMAND ""
    # One job: the outer build already runs one beside it (two cores shared).
    # The nested build decides itself whether anything changed.
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${PAYPACK} ${MAKE_TEST_CONTAINERS}
  )
endfunction()
