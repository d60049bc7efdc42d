# libFuzzer target over argument vectors through the command-line parser and
# extraction. Built by clang from the command tree engine and util sources.
file(GLOB quarn_argv_fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/tree/*.cpp ${CMAKE_SOURCE_DIR}/src/util/*.cpp)
# The bounded runner uses std::expected, which clang 14 does not offer with
# this standard library; the parser needs no threads.
list(FILTER quarn_argv_fuzz_srcs EXCLUDE REGEX "/util/concurrent\\.cpp$")
file(GLOB quarn_argv_fuzz_hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/tree/*.h ${CMAKE_SOURCE_DIR}/src/util/*.h)
find_library(QUARN_ARGV_FUZZ_UTF8PROC NAMES libutf8proc.a utf8proc)
set(quarn_argv_fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/argv_fuzzer)
add_custom_command(
  OUTPUT ${quarn_argv_fuzz_bin}
  COMMAND ${QUARN_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined
          -fno-sanitize-recover=undefined -DFMT_HEADER_ONLY=1
          -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_BINARY_DIR}/generated
          ${CMAKE_SOURCE_DIR}/fuzz/argv_fuzz.cpp ${quarn_argv_fuzz_srcs}
          ${QUARN_ARGV_FUZZ_UTF8PROC} -pthread
          -o ${quarn_argv_fuzz_bin}
  DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/argv_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/argv.dict ${quarn_argv_fuzz_srcs} ${quarn_argv_fuzz_hdrs}
  COMMENT "Building argv_fuzz (clang, sanitizers)"
  VERBATIM)
add_custom_target(argv_fuzz ALL DEPENDS ${quarn_argv_fuzz_bin})
add_test(NAME fuzz_argv COMMAND ${quarn_argv_fuzz_bin} -runs=20000 -max_len=512 -seed=1 -rss_limit_mb=2048
         -dict=${CMAKE_SOURCE_DIR}/fuzz/argv.dict)
# The count of runs ends it; only a hang meets the limit every test of the
# suite has, however slow the machine.
set_tests_properties(fuzz_argv PROPERTIES TIMEOUT 1800)
