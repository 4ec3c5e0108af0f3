# The page in headless Chromium and Firefox ESR beside the native game (tests/web/page_test.js,
# storage_test.js): builds the site with emscripten first. Outside ./check it is skipped, with a
# message, where emscripten, a browser or the test's npm packages are not installed; ./check
# installs them and requires it.
# The site is built into this build's own folder, from this build's pictures.
add_test(NAME web_page COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell>
  ${CMAKE_BINARY_DIR}/pictures ${CMAKE_BINARY_DIR}/web)
set_tests_properties(web_page PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600)

# The page's key names in the terms of the shared key table: plain C++, tested natively.
target_sources(jewelwell_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/dom_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dom_keys_test.cpp)

# The page's PNG reader against libpng's, natively (zlib inflates in the browser's place).
find_package(ZLIB REQUIRED)
target_sources(jewelwell_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/inflated_png_test.cpp)
target_link_libraries(jewelwell_tests PRIVATE jewelwell_pictool ZLIB::ZLIB)
