# The page in headless Chromium and Firefox ESR beside the native game (tests/web/page_test.js,
# storage_test.js), on phones (touch_test.js), and in WebKit (webkit_test.js): each builds the
# site with emscripten first. Outside ./check they are skipped, with a message, where
# emscripten, a browser or the test's npm packages are not installed; ./check installs them and
# requires it. The site is built into this build's own folder, from this build's pictures; the
# tests share that folder, so they take turns.
add_test(NAME web_page COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell>
  ${CMAKE_BINARY_DIR}/pictures ${CMAKE_BINARY_DIR}/web)
set_tests_properties(web_page PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600
  RESOURCE_LOCK web_site)
# The page on phones: touch, layout, offline, the manifest.
add_test(NAME web_touch COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell>
  ${CMAKE_BINARY_DIR}/pictures ${CMAKE_BINARY_DIR}/web touch_test.js)
set_tests_properties(web_touch PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600
  RESOURCE_LOCK web_site)
# The page in WebKit, through its WebDriver, on the display ./check starts.
add_test(NAME web_webkit COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell>
  ${CMAKE_BINARY_DIR}/pictures ${CMAKE_BINARY_DIR}/web webkit_test.js)
set_tests_properties(web_webkit PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600
  RESOURCE_LOCK web_site)

# The page's key names in the terms of the shared key table: plain C++, tested natively.
target_sources(jewelwell_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/dom_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dom_keys_test.cpp)

# The page's PNG reader against libpng's, natively (zlib inflates in the browser's place).
find_package(ZLIB REQUIRED)
target_sources(jewelwell_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/inflated_png_test.cpp)
target_link_libraries(jewelwell_tests PRIVATE jewelwell_pictool ZLIB::ZLIB)

# ./web with a busy port: one line, exit 1.
add_test(NAME web_busy_port COMMAND ${CMAKE_CURRENT_LIST_DIR}/busy_port_test.sh)
set_tests_properties(web_busy_port PROPERTIES LABELS "web" TIMEOUT 120)
