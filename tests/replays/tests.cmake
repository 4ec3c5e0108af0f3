# Recorded games (made in the window with tests/replays/record.sh): each must replay headless to
# exactly the screenshots recorded with it.
file(GLOB JEWELWELL_REPLAYS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/game.rec)
foreach(recording ${JEWELWELL_REPLAYS})
  get_filename_component(folder ${recording} DIRECTORY)
  get_filename_component(name ${folder} NAME)
  add_test(NAME replay_${name}
    COMMAND jewelwell --replay game.rec --headless --verify
    WORKING_DIRECTORY ${folder})
  set_tests_properties(replay_${name} PROPERTIES LABELS "unit;replay")
endforeach()

add_test(NAME replay_headless_libraries
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headless_libraries_test.sh $<TARGET_FILE:jewelwell>)
set_tests_properties(replay_headless_libraries PROPERTIES LABELS "unit;replay")
