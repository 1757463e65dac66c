# VORTANE.COM run instruction by instruction under libx86emu, its CRT status port driven by the PC model's timing.
find_path(X86EMU_INCLUDE_DIR x86emu.h REQUIRED)
find_library(X86EMU_LIBRARY x86emu REQUIRED)

# Runs every scenario as an 8086 too, and no longer expects the processor refusal.
option(VORTANE_DOS_8086 "VORTANE.COM runs on the 8086: check it there" ON)

# The instruction decoder, the 8086's rules and the processors' cycle counts, for any suite that emits x86 code.
add_library(x86_rules STATIC x86_decode.cpp x86_8086_rules.cpp x86_cycles.cpp x86_prefetch.cpp)
target_include_directories(x86_rules PUBLIC ${CMAKE_SOURCE_DIR})
vortane_suite_helper(x86_rules)

add_library(x86_pc STATIC x86_pc.cpp x86_services.cpp x86_idle_skip.cpp x86_checks.cpp)
target_include_directories(x86_pc PUBLIC ${X86EMU_INCLUDE_DIR} ${CMAKE_SOURCE_DIR})
target_link_libraries(x86_pc PUBLIC x86_rules pc_model ${X86EMU_LIBRARY})
vortane_suite_helper(x86_pc)

# VORTANE.COM on every machine, and the processor models themselves: decoding, the 8086's rules, its
# behaviour and the clocks, on small programs; and the retrace rule on hand-made traces.
vortane_suite_executable(x86_suites model_gtest_pch x86_vortane_test.cpp x86_processor_test.cpp x86_checks_test.cpp)
# The core only for the help's text, which VORTANE /? must print byte for byte.
target_link_libraries(x86_suites PRIVATE x86_pc vortane_core GTest::gtest_main)
target_compile_definitions(x86_suites PRIVATE VORTANE_COM="${CMAKE_BINARY_DIR}/VORTANE.COM"
                                              VORTANE_DOS_8086=$<BOOL:${VORTANE_DOS_8086}>)
add_dependencies(x86_suites vortane_com)
gtest_discover_tests(x86_suites NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60 LABELS x86)

# Runs any .COM file on every machine and prints how its wipe keeps the retrace rule: x86_figures FILE.COM
add_executable(x86_figures x86_figures.cpp)
target_link_libraries(x86_figures PRIVATE x86_pc)
target_compile_options(x86_figures PRIVATE ${VORTANE_WARNINGS})
