# The Windows build's tests, under wine in the build's own wine prefix (made by the first test;
# ./check removes it afterwards with remove_prefix.sh): the unit tests that mean the same on
# Windows, the recorded games replayed beside the Linux program, and a game played in the window
# (with ./check's Xvfb).
set(JEWELWELL_WINE env WINEPREFIX=${JEWELWELL_WINE_PREFIX} ${CMAKE_SOURCE_DIR}/scripts/wine_run)
add_test(NAME windows_wine_prefix COMMAND ${JEWELWELL_WINE} $<TARGET_FILE:jewelwell> --version)
set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)

# The Linux program the replays are compared with (./check passes its build's).
set(JEWELWELL_LINUX_GAME "" CACHE FILEPATH "the Linux jewelwell the replays are compared with")
# The recorded games of tests/replays, and one recorded in the page (page_game, kept from the
# page test's game played with keys).
file(GLOB JEWELWELL_REPLAYS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/*/game.rec
  ${CMAKE_CURRENT_LIST_DIR}/page_game/game.rec)
foreach(recording ${JEWELWELL_REPLAYS})
  get_filename_component(folder ${recording} DIRECTORY)
  get_filename_component(name ${folder} NAME)
  add_test(NAME windows_replay_${name}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/replay_test.sh ${folder} $<TARGET_FILE:jewelwell>
      "${JEWELWELL_LINUX_GAME}")
  set_tests_properties(windows_replay_${name} PROPERTIES FIXTURES_REQUIRED wine
    ENVIRONMENT WINEPREFIX=${JEWELWELL_WINE_PREFIX} LABELS "windows;replay" TIMEOUT 120)
endforeach()

# The window: the Linux window test's whole game, played on the Windows program under wine.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/jewelwell-under-wine CONTENT
"#!/bin/sh\nexec env WINEPREFIX=${JEWELWELL_WINE_PREFIX} ${CMAKE_SOURCE_DIR}/scripts/wine_run $<TARGET_FILE:jewelwell> \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
add_test(NAME windows_window_play
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/play_test.sh ${CMAKE_BINARY_DIR}/jewelwell-under-wine)
set_tests_properties(windows_window_play PROPERTIES FIXTURES_REQUIRED wine
  SKIP_RETURN_CODE 77 RESOURCE_LOCK xdisplay LABELS "windows;window" TIMEOUT 180)

# The unit tests that mean the same on Windows (the rules, the screen, the dialogs, the
# services, the replays, the window's keys, pads and picture), cross-built and run under wine,
# one process each. The others test POSIX itself (fork, signals, file modes, links).
find_package(GTest CONFIG REQUIRED)
set(JEWELWELL_WINDOWS_UNIT_TESTS board game_loop game_views headless hold_repeat matches replays
  scores_dialogs screen_background screen_frame_buffer screen_palette screen_rows
  screen_snapshot screen_text sdl_keys sdl_pad sdl_present services shared_folder_lock)
set(JEWELWELL_WINDOWS_TEST_SOURCES)
foreach(name ${JEWELWELL_WINDOWS_UNIT_TESTS})
  list(APPEND JEWELWELL_WINDOWS_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/${name}_test.cpp)
endforeach()
file(GLOB JEWELWELL_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
# With them, the file module's promises on Windows (file_module_test.cpp).
add_executable(jewelwell_tests ${JEWELWELL_WINDOWS_TEST_SOURCES} ${JEWELWELL_TEST_SUPPORT}
  ${CMAKE_CURRENT_LIST_DIR}/file_module_test.cpp
  ${CMAKE_SOURCE_DIR}/src/app/play_folder.cpp ${CMAKE_SOURCE_DIR}/src/app/replay_folder.cpp
  ${CMAKE_SOURCE_DIR}/src/app/app_system_windows.cpp
  ${CMAKE_SOURCE_DIR}/src/app/play_folder_windows.cpp)
target_link_libraries(jewelwell_tests PRIVATE jewelwell_core jewelwell_headless jewelwell_sdl
  GTest::gtest_main)
target_include_directories(jewelwell_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(jewelwell_tests PRIVATE
  JEWELWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" JEWELWELL_BINARY="$<TARGET_FILE:jewelwell>")
# Left out: six whose death tests need what only fork gives (GoogleTest on Windows runs a death
# test in a new process, which makes its own temporary folder and knows only simple regular
# expressions); their games are played by the replays above.
set(JEWELWELL_WINDOWS_TESTS_LEFT_OUT BackgroundTest.ShortPictureStopsWithReadError
  ReplaysTest.CascadeGameScoresACascade HeadlessGameTest.GameScoresARunAndEndsByAFullEntryCell
  HeadlessGameTest.EscEndsTheGameWithoutWritingTheStick
  HeadlessGameTest.SameScriptGivesTheSameScreens HeadlessGameTest.AnUnseenFramePlaysTheSameGame)
list(JOIN JEWELWELL_WINDOWS_TESTS_LEFT_OUT ":" left_out)
include(GoogleTest)
gtest_discover_tests(jewelwell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  TEST_FILTER -${left_out}
  PROPERTIES LABELS "windows;unit" FIXTURES_REQUIRED wine ENVIRONMENT WINEPREFIX=${JEWELWELL_WINE_PREFIX})
