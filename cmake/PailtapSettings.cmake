# The one settings file: development defaults for every build-time value.
# Each can be overridden at configure time (-DPAILTAP_PREFS_PASSWORD=...) and, at run
# time, by the environment variable of the same name (see BuildSettings.h).
# None of these values is ever logged.

set(PAILTAP_PREFS_PASSWORD "MilkingMeadow" CACHE STRING "preference cipher password (13 letters)")
set(PAILTAP_PREFS_SALT "PailSalt2026" CACHE STRING "preference cipher salt (12 characters)")

include(${CMAKE_CURRENT_LIST_DIR}/PailtapSecretsCheck.cmake)

set(PAILTAP_CLIENT_SERVICE_URL "https://clients.pailtap-portal.example/service/ClientService.svc" CACHE STRING "client service endpoint")
set(PAILTAP_CLIENT_SERVICE_PASSWORD "4821-7390-1156" CACHE STRING "client service HTTP password")
set(PAILTAP_PRODUCT_SERVICE_URL "https://scores.pailtap-portal.example/service/ProductResultService.svc" CACHE STRING "score service endpoint")
set(PAILTAP_PRODUCT_SERVICE_PASSWORD "6604-2918-3375" CACHE STRING "score service HTTP password")
set(PAILTAP_ENCRYPTED_AUTH_PASSWORD "Pail7tapMeadow2026Cow9" CACHE STRING "built-in password of the authenticated-encryption utility (22 letters and digits)")
set(PAILTAP_SOAP_ACTION_BASE "http://services.pailtap-portal.example/" CACHE STRING "SOAP action base, ends in a slash")
set(PAILTAP_PORTAL_URL "https://www.pailtap-portal.example/" CACHE STRING "portal web page opened from the settings panel")

set(PAILTAP_CA_FILE "" CACHE STRING "CA bundle for HTTPS; empty: the system's")
set(PAILTAP_HTTP_CONNECT_TIMEOUT_MS "10000" CACHE STRING "HTTP connect time-out")
set(PAILTAP_HTTP_TIMEOUT_MS "30000" CACHE STRING "HTTP total time-out")
set(PAILTAP_HTTP_MAX_RESPONSE_BYTES "16777216" CACHE STRING "largest HTTP answer accepted")

set(PAILTAP_CONFIG_MAX_BYTES "4194304" CACHE STRING "largest configuration document the developer tool reads")

set(PAILTAP_FONT "" CACHE STRING "TTF font file; empty: found through fontconfig")
set(PAILTAP_ASSETS_DIR "${CMAKE_SOURCE_DIR}/assets" CACHE PATH "packaged assets folder")
set(PAILTAP_VIDEO_MODULE "" CACHE FILEPATH "FFmpeg video decoder module; empty: the one this build makes")

# The module's place in the build tree is known only when the targets are generated, so the header
# goes through file(GENERATE) after configure_file has filled in the plain values.
if(PAILTAP_VIDEO_MODULE)
  set(PAILTAP_VIDEO_MODULE_DEFAULT "${PAILTAP_VIDEO_MODULE}")
else()
  set(PAILTAP_VIDEO_MODULE_DEFAULT "$<TARGET_FILE:pailtap-video>")
endif()

set(PAILTAP_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${CMAKE_BINARY_DIR}/BuildSettings.h.configured @ONLY)
file(GENERATE OUTPUT ${PAILTAP_GENERATED_DIR}/BuildSettings.h INPUT ${CMAKE_BINARY_DIR}/BuildSettings.h.configured)

# pailtap_library(<target> DIR <folder> [RECURSE] [DEPS <targets...>])
# One library target per folder: every .cpp of the folder is a source, so adding a file
# never means editing a shared list. A folder without sources yet is an interface target.
function(pailtap_library target)
  cmake_parse_arguments(PL "RECURSE" "DIR" "DEPS" ${ARGN})
  if(PL_RECURSE)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${PL_DIR}/*.cpp)
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${PL_DIR}/*.cpp)
  endif()
  if(_src)
    pailtap_unity_skips(${_src})
    add_library(${target} STATIC ${_src})
    target_link_libraries(${target} PUBLIC ${PL_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${PL_DEPS})
  endif()
endfunction()

# A build that runs only some suites (the TSan build runs the threaded tests) names them in
# PAILTAP_TEST_SUITES_FILE, one CTest name pattern a line as in tools/threaded-tests.txt; its test
# programs are then built from the sources that define one of those suites, plus the helper sources
# that define no test. The patterns still pick the tests, so a suite is never lost here: its file
# is always among the sources.
set(PAILTAP_TEST_SUITES_FILE "" CACHE FILEPATH "Build the test programs from only the sources of the suites this file names")
set(_suites "")
if(PAILTAP_TEST_SUITES_FILE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAILTAP_TEST_SUITES_FILE})
  file(STRINGS ${PAILTAP_TEST_SUITES_FILE} _lines REGEX "^[^#]")
  foreach(_line ${_lines})
    # "Suite\.", "Suite\.Test" or, for a parameterised suite, "Prefix/Suite\.".
    if(NOT _line MATCHES "^([A-Za-z_][A-Za-z0-9_]*/)?([A-Za-z_][A-Za-z0-9_]*)(\\\\)?\\.")
      message(FATAL_ERROR "${PAILTAP_TEST_SUITES_FILE}: '${_line}' does not start with a suite name")
    endif()
    list(APPEND _suites ${CMAKE_MATCH_2})
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  set(PAILTAP_TEST_SUITES "${_suites}")
  list(JOIN _suites "|" _suites)
endif()
set(PAILTAP_TEST_SUITES_REGEX "${_suites}")

# pailtap_test_sources(<var> <sources...>): the sources the suites filter keeps.
function(pailtap_test_sources var)
  if(NOT PAILTAP_TEST_SUITES_REGEX)
    set(${var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(_kept "")
  foreach(_file ${ARGN})
    file(STRINGS ${_file} _tests REGEX "^ *(TYPED_)?TEST(_F|_P)?\\(")
    file(STRINGS ${_file} _wanted REGEX "^ *(TYPED_)?TEST(_F|_P)?\\( *(${PAILTAP_TEST_SUITES_REGEX}) *,")
    if(_wanted OR NOT _tests)
      list(APPEND _kept ${_file})
    endif()
    foreach(_line ${_wanted})
      string(REGEX MATCH "\\( *[A-Za-z0-9_]+" _suite "${_line}")
      string(REGEX REPLACE "[( ]" "" _suite "${_suite}")
      set_property(GLOBAL APPEND PROPERTY PAILTAP_TEST_SUITES_FOUND ${_suite})
    endforeach()
  endforeach()
  set(${var} ${_kept} PARENT_SCOPE)
endfunction()

# pailtap_test(<target> DIR <folder> DEPS <targets...>): one GoogleTest program per
# test folder, each test case its own CTest entry so `ctest -j` spreads them.
function(pailtap_test target)
  cmake_parse_arguments(PT "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${PT_DIR}/*.cpp)
  pailtap_test_sources(_src ${_src})
  if(NOT _src)
    return()
  endif()
  pailtap_unity_skips(${_src})
  add_executable(${target} ${_src})
  target_link_libraries(${target} PRIVATE ${PT_DEPS} pailtap_test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE PAILTAP_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${target} PRIVATE ${PAILTAP_TEST_OPTIMIZATION})
  include(GoogleTest)
  set(_props TIMEOUT 300)
  if("thread" IN_LIST PAILTAP_SANITIZE)
    # The suppressions go with the tests themselves, so ctest in the build folder, a test preset
    # and an IDE's runner all see the same: the distribution's test-server library is not
    # instrumented, and its own thread hand-overs would otherwise show as races.
    list(APPEND _props ENVIRONMENT
         "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp halt_on_error=0")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${_props})
endfunction()
