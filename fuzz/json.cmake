# libFuzzer target over the JSON reader, the record readers and the writers.
# Built by clang from the JSON sources and a few record areas alone; the ctest runs a fixed number of
# inputs so it stays quick.
file(GLOB quarn_json_fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/json/*.cpp)
# The record areas whose codecs the fuzzed records reach.
foreach(area builds git releases repo_details repos users)
  list(APPEND quarn_json_fuzz_srcs ${CMAKE_SOURCE_DIR}/src/api/records/${area}.cpp)
endforeach()
file(GLOB quarn_json_fuzz_hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/json/*.h ${CMAKE_SOURCE_DIR}/src/api/records/*.h)
set(quarn_json_fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/json_fuzzer)
add_custom_command(
  OUTPUT ${quarn_json_fuzz_bin}
  COMMAND ${QUARN_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined
          -fno-sanitize-recover=undefined -DFMT_HEADER_ONLY=1
          -I${CMAKE_SOURCE_DIR}/src
          ${CMAKE_SOURCE_DIR}/fuzz/json_fuzz.cpp ${quarn_json_fuzz_srcs}
          -o ${quarn_json_fuzz_bin}
  DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/json_fuzz.cpp ${quarn_json_fuzz_srcs} ${quarn_json_fuzz_hdrs}
  COMMENT "Building json_fuzz (clang, sanitizers)"
  VERBATIM)
add_custom_target(json_fuzz ALL DEPENDS ${quarn_json_fuzz_bin})
add_test(NAME fuzz_json COMMAND ${quarn_json_fuzz_bin} -runs=30000 -max_len=2048 -seed=1 -rss_limit_mb=2048)
# The count of runs ends it; only a hang meets the limit every test of the
# suite has, however slow the machine.
set_tests_properties(fuzz_json PROPERTIES TIMEOUT 1800)
