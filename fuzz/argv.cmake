# libFuzzer target over argument vectors through the command-line parser and
# extraction: the command tree engine's parser and the text helpers it uses.
quarn_fuzzer(argv
  SOURCES ${CMAKE_SOURCE_DIR}/src/cli/tree/parser.cpp ${CMAKE_SOURCE_DIR}/src/cli/tree/model.cpp
          ${CMAKE_SOURCE_DIR}/src/cli/tree/help.cpp ${CMAKE_SOURCE_DIR}/src/util/text.cpp
  LIBS ${QUARN_FUZZ_UTF8PROC}
  RUN -runs=20000 -max_len=512 -seed=1 -rss_limit_mb=2048 -dict=${CMAKE_SOURCE_DIR}/fuzz/argv.dict)
