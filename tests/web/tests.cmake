# The page in headless Chromium beside the native game (tests/web/page_test.js): builds the site
# with emscripten first. Outside ./check it is skipped, with a message, where emscripten,
# Chromium or the test's npm packages are not installed; ./check installs them and requires it.
add_test(NAME web_page COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell>)
set_tests_properties(web_page PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600
  RESOURCE_LOCK web_site)
# The page on phones: touch, layout, offline, the manifest (tests/web/touch_test.js).
add_test(NAME web_touch COMMAND ${CMAKE_CURRENT_LIST_DIR}/run $<TARGET_FILE:jewelwell> touch_test.js)
set_tests_properties(web_touch PROPERTIES LABELS "web" SKIP_RETURN_CODE 77 TIMEOUT 600
  RESOURCE_LOCK web_site)

# The page's key names in the terms of the shared key table: plain C++, tested natively.
target_sources(jewelwell_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/dom_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dom_keys_test.cpp)

# ./web with a busy port: one line, exit 1.
add_test(NAME web_busy_port COMMAND ${CMAKE_CURRENT_LIST_DIR}/busy_port_test.sh)
set_tests_properties(web_busy_port PROPERTIES LABELS "web" TIMEOUT 120)
