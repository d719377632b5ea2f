# SPDX-License-Identifier: GPL-3.0-or-later
include(GoogleTest)
# sonvia_add_test(NAME SOURCES ... LIBS ... [GUI])
# One GoogleTest executable per test file group, registered with CTest.
# GUI tests get a main() that runs Qt offscreen with the scripted platform installed.
function(sonvia_add_test name)
  if(NOT SONVIA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE sonvia_gui_test_main ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    SONVIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SONVIA_BIN_DIR="${SONVIA_BIN_DIR}"
    SONVIA_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
