# Fuzz targets: each replays its corpus in the normal suite (label fuzz, any compiler); with
# VORTANE_FUZZ on a clang build, each is also a libFuzzer binary, <name>_fuzzer, that tools/fuzz runs.
set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# The replay's test, compiled once for every target.
add_library(fuzz_corpus_replay OBJECT ${FUZZ_DIR}/corpus_replay_test.cpp)
target_include_directories(fuzz_corpus_replay PRIVATE ${FUZZ_DIR})
target_link_libraries(fuzz_corpus_replay PRIVATE GTest::gtest)
target_compile_options(fuzz_corpus_replay PRIVATE ${VORTANE_WARNINGS})
vortane_reuse_gtest_pch(fuzz_corpus_replay model_gtest_pch)

function(vortane_fuzz_target name prefix)
  set(libraries ${ARGN})
  set(corpus ${FUZZ_DIR}/corpus/${name})
  add_executable(${name}_replay ${FUZZ_DIR}/${name}.cpp ${FUZZ_DIR}/corpus_directory.cpp
                                $<TARGET_OBJECTS:fuzz_corpus_replay>)
  target_include_directories(${name}_replay PRIVATE ${FUZZ_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_replay PRIVATE ${libraries} GTest::gtest_main)
  target_compile_options(${name}_replay PRIVATE ${VORTANE_WARNINGS})
  target_compile_definitions(${name}_replay PRIVATE FUZZ_CORPUS="${corpus}")
  gtest_discover_tests(${name}_replay NO_PRETTY_VALUES TEST_PREFIX ${prefix}. DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 LABELS fuzz)
  if(VORTANE_FUZZ)
    add_executable(${name}_fuzzer ${FUZZ_DIR}/${name}.cpp)
    target_include_directories(${name}_fuzzer PRIVATE ${FUZZ_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_fuzzer PRIVATE ${libraries})
    target_compile_options(${name}_fuzzer PRIVATE ${VORTANE_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${name}_fuzzer)
  endif()
endfunction()

if(VORTANE_FUZZ)
  add_custom_target(fuzzers)
endif()

vortane_fuzz_target(environment_size_fuzz EnvironmentSizeFuzz vortane_term)
vortane_fuzz_target(options_fuzz OptionsFuzz vortane_term)
vortane_fuzz_target(capabilities_fuzz CapabilitiesFuzz vortane_term)
vortane_fuzz_target(renderer_screen_fuzz RendererScreenFuzz vortane_term PkgConfig::VTERM)
vortane_fuzz_target(reply_parser_fuzz ReplyParserFuzz vortane_term)

# The DOS image's packing is a host library; a build without the real-mode parts makes it here.
if(NOT TARGET image_packing)
  add_library(image_packing STATIC ${CMAKE_SOURCE_DIR}/dos/image_packing.cpp)
  target_include_directories(image_packing PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(image_packing PRIVATE ${VORTANE_WARNINGS} -O2)
endif()
vortane_fuzz_target(image_packing_fuzz ImagePackingFuzz image_packing)
vortane_fuzz_target(terminal_input_fuzz TerminalInputFuzz vortane_term)
vortane_fuzz_target(link_pace_fuzz LinkPaceFuzz vortane_term)
