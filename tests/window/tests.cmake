# Window tests: the game in a real window on the test display (./check starts Xvfb and exports
# DISPLAY). Without a display they skip; they take the display one at a time, so that no test
# steals another's keyboard focus.
find_package(X11 REQUIRED)
add_executable(jewelwell_window_close ${CMAKE_CURRENT_LIST_DIR}/window_close_request.cpp)
target_link_libraries(jewelwell_window_close PRIVATE X11::X11)

foreach(name play endings fullscreen record edges)
  add_test(NAME window_${name}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${name}_test.sh
      $<TARGET_FILE:jewelwell> $<TARGET_FILE:jewelwell_window_close>)
  set_tests_properties(window_${name} PROPERTIES
    SKIP_RETURN_CODE 77 RESOURCE_LOCK xdisplay LABELS window TIMEOUT 180)
endforeach()

add_test(NAME window_no_display
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/no_display_test.sh $<TARGET_FILE:jewelwell>)
set_tests_properties(window_no_display PROPERTIES LABELS window)

# Gamepads, through SDL's virtual joystick.
add_executable(jewelwell_pad_test ${CMAKE_CURRENT_LIST_DIR}/pad_test.cpp)
target_link_libraries(jewelwell_pad_test PRIVATE jewelwell_sdl jewelwell_game)
add_test(NAME window_gamepad COMMAND jewelwell_pad_test check)
set_tests_properties(window_gamepad PROPERTIES
  SKIP_RETURN_CODE 77 RESOURCE_LOCK xdisplay LABELS window TIMEOUT 60)
