# Version facts baked into the binary: short commit hash and date, compiler, target.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%h
  OUTPUT_VARIABLE QUARN_GIT_HASH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%cs
  OUTPUT_VARIABLE QUARN_GIT_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QUARN_GIT_HASH)
  set(QUARN_GIT_HASH "unknown")
  string(TIMESTAMP QUARN_GIT_DATE "%Y-%m-%d" UTC)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE QUARN_TARGET OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(TOLOWER "${CMAKE_BUILD_TYPE}" QUARN_PROFILE)
set(QUARN_DEFAULT_DOMAIN "quarn.dev" CACHE STRING "The platform's default host")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.h.in ${CMAKE_BINARY_DIR}/generated/build_info.h @ONLY)
