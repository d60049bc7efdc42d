# libFuzzer target over text from outside on its way to a terminal: the safe
# forms, the fitters and table rendering, from the util text and stream
# sources and the table and style modules.
quarn_fuzzer(terminal_text
  SOURCES ${CMAKE_SOURCE_DIR}/src/util/io.cpp ${CMAKE_SOURCE_DIR}/src/util/fd.cpp ${CMAKE_SOURCE_DIR}/src/util/text.cpp
          ${CMAKE_SOURCE_DIR}/src/tui/table.cpp ${CMAKE_SOURCE_DIR}/src/tui/style.cpp
  LIBS ${QUARN_FUZZ_UTF8PROC} -pthread
  RUN -runs=20000 -max_len=1024 -seed=1 -rss_limit_mb=2048)
