# The terminal front end's suites: unit tests of its pieces, and end-to-end runs of build/vortane on a pty.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_library(term_pty_harness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/term_pty_harness.cpp)
target_link_libraries(term_pty_harness PUBLIC PkgConfig::VTERM util)
vortane_suite_helper(term_pty_harness)
target_compile_definitions(term_pty_harness PUBLIC VORTANE_BINARY="$<TARGET_FILE:vortane>")

set(term_test_libraries vortane_term term_pty_harness text_pattern GTest::gtest_main)
vortane_gtest_pch(term_gtest_pch ${term_test_libraries})
file(GLOB term_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/term_*_test.cpp)
set(term_timing_tests ${term_tests})
list(FILTER term_timing_tests INCLUDE REGEX "_(link|chosen_pc)_e2e_test\\.cpp$")
set(term_e2e_tests ${term_tests})
list(FILTER term_e2e_tests INCLUDE REGEX "_e2e_test\\.cpp$")
list(REMOVE_ITEM term_e2e_tests ${term_timing_tests})
set(term_unit_tests ${term_tests})
list(REMOVE_ITEM term_unit_tests ${term_e2e_tests} ${term_timing_tests})

# The pieces on their own.
vortane_suite_executable(term_unit_suites term_gtest_pch ${term_unit_tests})
target_link_libraries(term_unit_suites PRIVATE ${term_test_libraries})
vortane_unit_cases(term_unit_suites 4 30)

# Each case runs the real program, most of them on a faster PC: one CTest test per case, in parallel.
# The signals' suite is an executable apart: GoogleTest gives a suite's name one fixture in an executable,
# and its EndingSignal cases have a fixture of their own beside term_e2e_test's.
set(term_signals_tests ${term_e2e_tests})
list(FILTER term_signals_tests INCLUDE REGEX "/term_signals_e2e_test\\.cpp$")
list(REMOVE_ITEM term_e2e_tests ${term_signals_tests})
function(vortane_term_e2e_suites name label)
  vortane_suite_executable(${name} term_gtest_pch ${ARGN})
  target_link_libraries(${name} PRIVATE ${term_test_libraries})
  add_dependencies(${name} vortane)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 30 LABELS ${label})
endfunction()
vortane_term_e2e_suites(term_e2e_suites e2e ${term_e2e_tests})
vortane_term_e2e_suites(term_signals_e2e_test e2e ${term_signals_tests})

# Runs that measure the pace of frames against the display's and the link's: in a stage of their own
# (label timing), so that no other test takes their time. A sanitized build says nothing of pace and
# leaves them out.
if(NOT VORTANE_SANITIZE)
  vortane_term_e2e_suites(term_timing_suites timing ${term_timing_tests})
endif()

# The benchmark (tools/bench runs it); it reports figures and is not a test.
if(VORTANE_SUITES_ONLY)
  return()
endif()
add_executable(vortane_bench ${CMAKE_CURRENT_SOURCE_DIR}/term_bench.cpp)
target_link_libraries(vortane_bench PRIVATE term_pty_harness vortane_term pc_model)
target_compile_options(vortane_bench PRIVATE ${VORTANE_WARNINGS})
add_dependencies(vortane_bench vortane)
set_target_properties(vortane_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
