# The Windows build's tests, under wine in the build's own wine prefix (made by the first test,
# removed by the last): the recorded games replayed to the Linux snapshots and table, and a
# game played in the window (with ./check's Xvfb).
set(JEWELWELL_WINE env WINEPREFIX=${JEWELWELL_WINE_PREFIX} ${CMAKE_SOURCE_DIR}/scripts/wine_run)
add_test(NAME windows_wine_prefix COMMAND ${JEWELWELL_WINE} $<TARGET_FILE:jewelwell> --version)
set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
add_test(NAME windows_wine_prefix_removed
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/remove_prefix.sh ${JEWELWELL_WINE_PREFIX})
set_tests_properties(windows_wine_prefix_removed PROPERTIES FIXTURES_CLEANUP wine)

# The Linux program the replays are compared with (./check passes its build's).
set(JEWELWELL_LINUX_GAME "" CACHE FILEPATH "the Linux jewelwell the replays are compared with")
file(GLOB JEWELWELL_REPLAYS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/*/game.rec)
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
