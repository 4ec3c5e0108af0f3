# The includes in src/ point down the layers; two small trees with an upward and a sideways
# include show that the check catches each.
set(JEWELWELL_CHECK_LAYERS ${CMAKE_SOURCE_DIR}/scripts/check_layers)
add_test(NAME layers COMMAND bash ${JEWELWELL_CHECK_LAYERS} ${CMAKE_SOURCE_DIR}/src)
add_test(NAME layers_catch_upward
  COMMAND bash ${JEWELWELL_CHECK_LAYERS} ${CMAKE_CURRENT_LIST_DIR}/upward/src)
add_test(NAME layers_catch_sideways
  COMMAND bash ${JEWELWELL_CHECK_LAYERS} ${CMAKE_CURRENT_LIST_DIR}/sideways/src)
set_tests_properties(layers_catch_upward PROPERTIES
  PASS_REGULAR_EXPRESSION "screen/text.h:1: includes game/views.h: screen may not include game")
set_tests_properties(layers_catch_sideways PROPERTIES
  PASS_REGULAR_EXPRESSION "sdl_backend.h:1: includes platform/headless/headless_backend.h: one backend never includes another")
set_tests_properties(layers layers_catch_upward layers_catch_sideways PROPERTIES LABELS layers)
