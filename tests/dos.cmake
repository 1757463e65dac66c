# The DOS program's suites: its image, and VORTANE.COM run under DOSBox by the DOS case runner.
find_program(NASM_EXECUTABLE nasm REQUIRED)
find_program(DOSBOX_EXECUTABLE dosbox REQUIRED)

set(RUNCASE_COM ${CMAKE_BINARY_DIR}/RUNCASE.COM)
add_custom_command(OUTPUT ${RUNCASE_COM}
  COMMAND ${NASM_EXECUTABLE} -f bin -o ${RUNCASE_COM} ${CMAKE_CURRENT_SOURCE_DIR}/dos_runcase.asm
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dos_runcase.asm
  COMMENT "Assembling RUNCASE.COM")
add_custom_target(dos_runcase ALL DEPENDS ${RUNCASE_COM})

# What a suite that runs VORTANE.COM under DOSBox needs to find.
set(dosbox_definitions
  VORTANE_COM="${CMAKE_BINARY_DIR}/VORTANE.COM"
  VORTANE_IMAGE="${CMAKE_BINARY_DIR}/dos/VORTANE.img"
  VORTANE_MAP="${CMAKE_BINARY_DIR}/VORTANE.map"
  RUNCASE_COM="${RUNCASE_COM}"
  DOSBOX="${DOSBOX_EXECUTABLE}"
  OBJDUMP="${CMAKE_OBJDUMP}")

# Each case is one DOSBox run of about seven seconds; DOSBox itself is given 60.
vortane_suite_executable(dos_dosbox_suites model_gtest_pch dos_dosbox_test.cpp dos_memory_test.cpp)
# The core only for the help's text, which VORTANE /? must print byte for byte.
target_link_libraries(dos_dosbox_suites PRIVATE vortane_core pc_model text_pattern GTest::gtest_main)
target_compile_definitions(dos_dosbox_suites PRIVATE ${dosbox_definitions})
add_dependencies(dos_dosbox_suites vortane_com dos_runcase)
gtest_discover_tests(dos_dosbox_suites NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 90)

add_executable(dos_image_test dos_image_test.cpp)
target_link_libraries(dos_image_test PRIVATE text_pattern GTest::gtest_main)
target_compile_options(dos_image_test PRIVATE ${VORTANE_WARNINGS})
target_compile_definitions(dos_image_test PRIVATE
  VORTANE_IMAGE="${CMAKE_BINARY_DIR}/dos/VORTANE.img"
  VORTANE_MAP="${CMAKE_BINARY_DIR}/VORTANE.map"
  OBJDUMP="${CMAKE_OBJDUMP}")
add_dependencies(dos_image_test vortane_com)
vortane_reuse_gtest_pch(dos_image_test model_gtest_pch)
gtest_discover_tests(dos_image_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

add_executable(dos_packing_test dos_packing_test.cpp)
target_link_libraries(dos_packing_test PRIVATE image_packing GTest::gtest_main)
target_compile_options(dos_packing_test PRIVATE ${VORTANE_WARNINGS})
target_compile_definitions(dos_packing_test PRIVATE IMAGE_PACKER="$<TARGET_FILE:image_packer>"
  NASM="${NASM_EXECUTABLE}" UNPACK_STUB="${CMAKE_SOURCE_DIR}/dos/unpack_stub.asm")
add_dependencies(dos_packing_test image_packer)
vortane_reuse_gtest_pch(dos_packing_test model_gtest_pch)
gtest_discover_tests(dos_packing_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

# The FreeDOS package: made from this build, unpacked and checked, its program run under DOSBox (label package).
add_executable(dos_package_test dos_package_test.cpp)
target_link_libraries(dos_package_test PRIVATE vortane_core pc_model GTest::gtest_main)
target_compile_options(dos_package_test PRIVATE ${VORTANE_WARNINGS})
target_compile_definitions(dos_package_test PRIVATE
  ${shipping_definitions}
  VORTANE_VERSION="${PROJECT_VERSION}"
  ${dosbox_definitions})
add_dependencies(dos_package_test vortane_com dos_runcase)
vortane_reuse_gtest_pch(dos_package_test model_gtest_pch)
gtest_discover_tests(dos_package_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS package FIXTURES_REQUIRED freedos_package)
add_test(NAME FreeDosPackageMade COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target dos_package)
set_tests_properties(FreeDosPackageMade PROPERTIES LABELS package FIXTURES_SETUP freedos_package TIMEOUT 120)
