# The web page (label web), where its toolchain is installed: tools/web builds it into the build tree, the
# module is checked under node against the native recorder, and the page in chromium's headless shell.
find_program(WEB_EMCMAKE emcmake)
find_program(WEB_NODE node)
find_program(WEB_NPM npm)
find_program(WEB_HEADLESS_SHELL chromium-headless-shell)
set(web_font /usr/share/fonts/pc/Px_IBM_VGA8.ttf)
if(NOT WEB_EMCMAKE OR NOT WEB_NODE OR NOT WEB_NPM OR NOT WEB_HEADLESS_SHELL OR NOT EXISTS ${web_font})
  message(STATUS "Web page tests off: emscripten, node, npm, chromium-headless-shell or fonts-pc is missing (tools/deps installs them)")
  return()
endif()
execute_process(COMMAND ${WEB_NPM} root -g OUTPUT_VARIABLE web_npm_root OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${web_npm_root}/puppeteer-core)
  message(STATUS "Web page tests off: puppeteer-core is not installed (tools/deps installs it)")
  return()
endif()

# The page is built with everything else, by tools/web into the build tree, whenever a file it is made from
# changed: the program, the PC model, the recorder, the page's own files and the script.
set(web_build ${CMAKE_BINARY_DIR}/web)
file(GLOB_RECURSE web_inputs CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/main/* ${CMAKE_SOURCE_DIR}/console/* ${CMAKE_SOURCE_DIR}/screen/* ${CMAKE_SOURCE_DIR}/platform/*
  ${CMAKE_SOURCE_DIR}/model/* ${CMAKE_SOURCE_DIR}/picture/recorder.* ${CMAKE_SOURCE_DIR}/web/*)
add_custom_command(OUTPUT ${web_build}/page.stamp
  COMMAND ${CMAKE_COMMAND} -E env VORTANE_WEB_NO_DEPS=1 ${CMAKE_SOURCE_DIR}/tools/web --out ${web_build}/page
    --build ${web_build}
  COMMAND ${CMAKE_COMMAND} -E touch ${web_build}/page.stamp
  DEPENDS ${web_inputs} ${CMAKE_SOURCE_DIR}/tools/web
  COMMENT "Building the web page")
add_custom_target(web_page ALL DEPENDS ${web_build}/page.stamp)

set(web_definitions VORTANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORTANE_BUILD_DIR="${CMAKE_BINARY_DIR}"
  WEB_PAGE_DIR="${web_build}/page" WEB_NODE="${WEB_NODE}" WEB_NODE_PATH="${web_npm_root}:/usr/share/nodejs"
  WEB_BROWSER_REPORT="${web_build}/browser_report.txt" WEB_BROWSER="${WEB_HEADLESS_SHELL}")
foreach(name web_module_test web_page_test)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${CMAKE_SOURCE_DIR}/web/run.cpp
    ${CMAKE_SOURCE_DIR}/web/page_facts.cpp)
  target_link_libraries(${name} PRIVATE picture_film vortane_core pc_model GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${web_definitions})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  vortane_reuse_gtest_pch(${name} model_gtest_pch)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/web/run.cpp ${CMAKE_SOURCE_DIR}/web/page_facts.cpp TARGET_DIRECTORY ${name}
    PROPERTIES COMPILE_OPTIONS "${VORTANE_WARNINGS}")
endforeach()
gtest_discover_tests(web_module_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS web)
# One browser for every case: it plays every check once and writes a report that each case then reads.
# It times the browser's frames, so it runs in the timing stage, where no test takes more than a little of
# the processor, and the costliest first there.
add_test(NAME WebPageInChromium COMMAND web_page_test --gtest_filter=BrowserRun.*)
set_tests_properties(WebPageInChromium PROPERTIES TIMEOUT 300 LABELS "web;timing" FIXTURES_SETUP web_browser_report
  COST 100)
gtest_discover_tests(web_page_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 TEST_FILTER -BrowserRun.*
  PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED web_browser_report)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/web_timing.cmake)
