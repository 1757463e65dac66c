# The translator from WebAssembly to 8086 code: its operations run under libx86emu, and its fuzz target.
find_path(X86EMU_INCLUDE_DIR x86emu.h REQUIRED)
find_library(X86EMU_LIBRARY x86emu REQUIRED)
find_program(NASM_EXECUTABLE nasm REQUIRED)

add_library(translation_machine STATIC translation_machine.cpp translation_reference.cpp)
target_include_directories(translation_machine PUBLIC ${X86EMU_INCLUDE_DIR} ${CMAKE_SOURCE_DIR})
target_link_libraries(translation_machine PUBLIC wasm_translation ${X86EMU_LIBRARY})
vortane_suite_helper(translation_machine)
target_compile_definitions(translation_machine PRIVATE NASM="${NASM_EXECUTABLE}")

add_executable(translation_test translation_test.cpp)
target_link_libraries(translation_test PRIVATE translation_machine GTest::gtest_main)
target_compile_options(translation_test PRIVATE ${VORTANE_WARNINGS})
vortane_reuse_gtest_pch(translation_test model_gtest_pch)
gtest_discover_tests(translation_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS translation)

vortane_fuzz_target(translation_fuzz TranslationFuzz translation_machine)
