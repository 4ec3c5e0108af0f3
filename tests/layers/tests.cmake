# The includes in src/ point down the layers, and so do the links of the layers' libraries. A
# small tree for each rule, with one include against it, shows that the include check catches
# each; a link that points up, that the link check does.
set(JEWELWELL_CHECK_LAYERS ${CMAKE_SOURCE_DIR}/scripts/check_layers)
add_test(NAME layers COMMAND bash ${JEWELWELL_CHECK_LAYERS} ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layers PROPERTIES LABELS layers)

# Each fixture (a folder here) and what the check must say of it.
set(JEWELWELL_LAYER_FIXTURES
  "upward|screen/text.h:1: includes game/views.h: screen may not include game"
  "sideways|sdl_backend.h:1: includes platform/headless/headless_backend.h: one backend never includes another"
  "replay_in_game|game/game_loop.cpp:1: includes replay/replay_script.h: game may not include replay"
  "replay_upward|replay/snapshots.cpp:1: includes screen/frame_buffer.h: replay may not include screen"
  "backend_replay|headless_backend.h:1: includes replay/replay_script.h: a backend never includes replay"
  "picture_in_scores|scores/dialogs.cpp:1: includes picture/picture.h: scores may not include picture"
  "picture_upward|picture/picture.cpp:1: includes scores/high_scores.h: picture may not include scores")
foreach(fixture ${JEWELWELL_LAYER_FIXTURES})
  string(FIND "${fixture}" "|" bar)
  string(SUBSTRING "${fixture}" 0 ${bar} name)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${fixture}" ${after} -1 message)
  add_test(NAME layers_catch_${name}
    COMMAND bash ${JEWELWELL_CHECK_LAYERS} ${CMAKE_CURRENT_LIST_DIR}/${name}/src)
  set_tests_properties(layers_catch_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${message}" LABELS layers)
endforeach()

# The links: a layer that links one above it, a backend that links replay, and SDL outside the
# window's backend.
foreach(link "upward|jewelwell_screen|jewelwell_game"
    "backend_replay|jewelwell_headless|jewelwell_replay"
    "sdl|jewelwell_game|PkgConfig::SDL2")
  string(REPLACE "|" ";" parts "${link}")
  list(GET parts 0 name)
  list(GET parts 1 layer)
  list(GET parts 2 target)
  add_test(NAME layers_links_catch_${name}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DLINKS=${target}
      -P ${CMAKE_SOURCE_DIR}/cmake/layer_links.cmake)
  set_tests_properties(layers_links_catch_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${layer} must not link ${target}:" LABELS layers)
endforeach()
