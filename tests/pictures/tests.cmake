# The picture tool: its library goes into the unit-test binary, which also reads the five
# pictures the build makes; one test runs the real program on one of them.
target_link_libraries(jewelwell_tests PRIVATE jewelwell_pictool)
target_compile_definitions(jewelwell_tests PRIVATE
  JEWELWELL_PICTURES_DIR="${CMAKE_BINARY_DIR}/pictures")
add_dependencies(jewelwell_tests jewelwell_pictures)

add_test(NAME pictures.check_shipped_picture
  COMMAND jewelwell-pic check ${CMAKE_BINARY_DIR}/pictures/back1.pic)
set_tests_properties(pictures.check_shipped_picture PROPERTIES
  LABELS pictures
  PASS_REGULAR_EXPRESSION "shown: exactly 64000 bytes\noutside 64..127, so not tinted: 0 of the 24640 shown bytes, 0 of all 64000")
