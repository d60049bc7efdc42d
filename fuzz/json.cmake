# libFuzzer target over the JSON reader, the record readers and the writers:
# the JSON sources and the record areas whose codecs the fuzzed records reach.
file(GLOB quarn_json_fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/json/*.cpp)
foreach(area builds git releases repo_details repos users)
  list(APPEND quarn_json_fuzz_srcs ${CMAKE_SOURCE_DIR}/src/api/records/${area}.cpp)
endforeach()
quarn_fuzzer(json SOURCES ${quarn_json_fuzz_srcs} RUN -runs=30000 -max_len=2048 -seed=1 -rss_limit_mb=2048)
