# libFuzzer target over text from outside on its way to a terminal: the safe
# forms, the fitters and table rendering. Built by clang from the util text and
# stream sources and the table and style modules alone; the ctest runs a fixed
# number of inputs.
set(quarn_tt_fuzz_srcs ${CMAKE_SOURCE_DIR}/src/util/io.cpp ${CMAKE_SOURCE_DIR}/src/util/fd.cpp ${CMAKE_SOURCE_DIR}/src/util/text.cpp
    ${CMAKE_SOURCE_DIR}/src/tui/table.cpp ${CMAKE_SOURCE_DIR}/src/tui/style.cpp)
file(GLOB quarn_tt_fuzz_hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/util/*.h ${CMAKE_SOURCE_DIR}/src/tui/*.h
     ${CMAKE_SOURCE_DIR}/tests/support/hostile_text.h ${CMAKE_SOURCE_DIR}/tests/support/own_styles.h)
find_library(QUARN_TT_FUZZ_UTF8PROC NAMES libutf8proc.a utf8proc)
set(quarn_tt_fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/terminal_text_fuzzer)
add_custom_command(
  OUTPUT ${quarn_tt_fuzz_bin}
  COMMAND ${QUARN_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined
          -fno-sanitize-recover=undefined -DFMT_HEADER_ONLY=1
          -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests -I${CMAKE_BINARY_DIR}/generated
          ${CMAKE_SOURCE_DIR}/fuzz/terminal_text_fuzz.cpp ${quarn_tt_fuzz_srcs}
          ${QUARN_TT_FUZZ_UTF8PROC} -pthread
          -o ${quarn_tt_fuzz_bin}
  DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/terminal_text_fuzz.cpp ${quarn_tt_fuzz_srcs} ${quarn_tt_fuzz_hdrs}
  COMMENT "Building terminal_text_fuzz (clang, sanitizers)"
  VERBATIM)
add_custom_target(terminal_text_fuzz ALL DEPENDS ${quarn_tt_fuzz_bin})
add_test(NAME fuzz_terminal_text COMMAND ${quarn_tt_fuzz_bin} -runs=20000 -max_len=1024 -seed=1 -rss_limit_mb=2048)
# The count of runs ends it; only a hang meets the limit every test of the
# suite has, however slow the machine.
set_tests_properties(fuzz_terminal_text PROPERTIES TIMEOUT 1800)
