# What signing a Windows program on Linux (scripts/sign.sh) and its tests use:
# osslsigncode, openssl for throwaway certificates, and for the route through a
# token, a software token (SoftHSM: its module and softhsm2-util) and p11tool,
# which shows the key's URI as a publisher reads it off a real token.
find_program(OSSLSIGNCODE osslsigncode)
find_program(OPENSSL openssl)
find_program(SOFTHSM2_UTIL softhsm2-util)
find_program(P11TOOL p11tool)
find_file(SOFTHSM2_MODULE libsofthsm2.so PATHS /usr/lib/softhsm /usr/local/lib/softhsm
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(OSSLSIGNCODE AND OPENSSL AND SOFTHSM2_UTIL AND P11TOOL AND SOFTHSM2_MODULE)
  set(SIGNING_TOKEN_TESTS ON)
else()
  set(SIGNING_TOKEN_TESTS OFF)
  message(STATUS "Signing through a token is not tested: softhsm2, gnutls-bin or osslsigncode missing "
                 "(scripts/install-deps.sh installs them)")
endif()
