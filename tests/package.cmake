# What ships: the install tree and the Debian package (label package), the manual page and the picture (label docs).
set(shipping_definitions
  VORTANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORTANE_BUILD_DIR="${CMAKE_BINARY_DIR}"
  CMAKE_COMMAND="${CMAKE_COMMAND}" CPACK_COMMAND="${CMAKE_CPACK_COMMAND}")

# The package holds VORTANE.COM, so it is made and checked only where the real-mode build is.
if(VORTANE_REAL_MODE)
  add_executable(package_test ${CMAKE_CURRENT_SOURCE_DIR}/package_test.cpp)
  target_link_libraries(package_test PRIVATE GTest::gtest_main)
  target_compile_definitions(package_test PRIVATE ${shipping_definitions})
  target_compile_options(package_test PRIVATE ${VORTANE_WARNINGS})
  add_dependencies(package_test vortane vortane_com)
  vortane_reuse_gtest_pch(package_test model_gtest_pch)
  # The longest cases of the parallel stage: their cost puts them first where CTest has no times yet
  # (a fresh clone), so that they do not end the stage alone.
  gtest_discover_tests(package_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS package COST 30)
endif()

add_executable(docs_test ${CMAKE_CURRENT_SOURCE_DIR}/docs_test.cpp)
target_link_libraries(docs_test PRIVATE GTest::gtest_main)
target_compile_definitions(docs_test PRIVATE ${shipping_definitions} VORTANE_PICTURE="$<TARGET_FILE:vortane_picture>")
target_compile_options(docs_test PRIVATE ${VORTANE_WARNINGS})
add_dependencies(docs_test vortane_picture)
vortane_reuse_gtest_pch(docs_test model_gtest_pch)
gtest_discover_tests(docs_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS docs)

# The picture's recording of a run, frame by frame.
add_executable(picture_test ${CMAKE_CURRENT_SOURCE_DIR}/picture_test.cpp)
target_link_libraries(picture_test PRIVATE picture_film vortane_core pc_model GTest::gtest_main)
target_compile_options(picture_test PRIVATE ${VORTANE_WARNINGS})
vortane_reuse_gtest_pch(picture_test model_gtest_pch)
gtest_discover_tests(picture_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60 LABELS docs)
