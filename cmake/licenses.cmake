# The third-party list behind `quarnctl licenses`: the Debian packages whose
# code ends up in (or is loaded by) the binary, read from dpkg and from each
# package's machine-readable copyright file at configure time. The result is a
# JSON array compiled in as generated/licenses_data.h.
#
# Each entry: "<binary package>|<shown name>|<license override or empty>".
# The override is for packages whose copyright file is not in the DEP-5 format.
set(QUARN_LICENSE_PACKAGES
  "libcurl4|curl|"
  "libssl3|openssl|"
  "libtomlplusplus-dev|tomlplusplus|"
  "libfmt-dev|fmt|"
  "libutf8proc-dev|utf8proc|"
  "libyaml-0-2|libyaml|"
  "libsecret-1-0|libsecret|"
  "libglib2.0-0|glib|"
  "libstdc++6|libstdc++|GPL-3.0-or-later WITH GCC-exception-3.1"
  "libgcc-s1|libgcc|GPL-3.0-or-later WITH GCC-exception-3.1")

function(quarn_json_string out text)
  string(REPLACE "\\" "\\\\" t "${text}")
  string(REPLACE "\"" "\\\"" t "${t}")
  string(REPLACE "\n" " " t "${t}")
  string(REPLACE "\r" "" t "${t}")
  string(REPLACE "\t" " " t "${t}")
  set(${out} "\"${t}\"" PARENT_SCOPE)
endfunction()

# Debian short names to SPDX identifiers, for the common ones.
function(quarn_spdx out text)
  string(STRIP "${text}" t)
  string(REGEX REPLACE "^Expat with embedded exception$" "MIT" t "${t}")
  string(REGEX REPLACE "(^| )Expat( |$)" "\\1MIT\\2" t "${t}")
  string(REGEX REPLACE "([A-Z]+-[0-9.]+)\\+" "\\1-or-later" t "${t}")
  string(REGEX REPLACE " and " " AND " t "${t}")
  string(REGEX REPLACE " or " " OR " t "${t}")
  set(${out} "${t}" PARENT_SCOPE)
endfunction()

set(_entries "")
find_program(QUARN_DPKG_QUERY dpkg-query)
foreach(item ${QUARN_LICENSE_PACKAGES})
  string(REPLACE "|" ";" parts "${item}")
  list(GET parts 0 pkg)
  list(GET parts 1 shown)
  list(LENGTH parts n)
  set(override "")
  if(n GREATER 2)
    list(GET parts 2 override)
  endif()
  if(NOT QUARN_DPKG_QUERY)
    continue()
  endif()
  execute_process(COMMAND ${QUARN_DPKG_QUERY} -W "-f=\${Version}\n\${Homepage}\n\${binary:Summary}\n" ${pkg}
    OUTPUT_VARIABLE info RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(STATUS "licenses: ${pkg} is not installed; left out of the list")
    continue()
  endif()
  string(REPLACE "\n" ";" info "${info}")
  list(GET info 0 version)
  list(GET info 1 homepage)
  list(GET info 2 summary)

  set(license "${override}")
  set(authors "")
  set(copyright_file "/usr/share/doc/${pkg}/copyright")
  if(EXISTS ${copyright_file})
    file(STRINGS ${copyright_file} lines)
    set(in_main FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^Upstream-Contact:[ \t]*(.+)$")
        set(authors "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^Files:[ \t]*\\*[ \t]*$")
        set(in_main TRUE)
      elseif(line MATCHES "^Files:")
        set(in_main FALSE)
      elseif(in_main AND license STREQUAL "" AND line MATCHES "^License:[ \t]*(.+)$")
        quarn_spdx(license "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()

  quarn_json_string(j_name "${shown}")
  quarn_json_string(j_version "${version}")
  quarn_json_string(j_desc "${summary}")
  if(license STREQUAL "")
    set(j_license "null")
  else()
    quarn_json_string(j_license "${license}")
  endif()
  if(homepage STREQUAL "")
    set(j_repo "null")
  else()
    quarn_json_string(j_repo "${homepage}")
  endif()
  if(authors STREQUAL "")
    set(j_authors "[]")
  else()
    quarn_json_string(j_author "${authors}")
    set(j_authors "[${j_author}]")
  endif()
  list(APPEND _entries
    "{\"name\":${j_name},\"version\":${j_version},\"license\":${j_license},\"repository\":${j_repo},\"authors\":${j_authors},\"description\":${j_desc}}")
endforeach()

list(JOIN _entries ",\n" _body)
set(QUARN_LICENSES_JSON "[\n${_body}\n]")
set(_tmp ${CMAKE_BINARY_DIR}/generated/licenses_data.h.tmp)
file(WRITE ${_tmp}
"#pragma once
// Generated at configure time from dpkg and the packages' copyright files.
namespace quarn::build {
inline constexpr const char* licenses_json = R\"QUARNLIC(${QUARN_LICENSES_JSON})QUARNLIC\";
}  // namespace quarn::build
")
# Copied only when changed, so a re-configure does not rebuild the command.
configure_file(${_tmp} ${CMAKE_BINARY_DIR}/generated/licenses_data.h COPYONLY)
