# The menu entry, metainfo, man pages and icons as the distribution's validators see them.
add_test(NAME package_files_validate
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/validate.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/packaging)
set_tests_properties(package_files_validate PROPERTIES LABELS "unit;package")

add_test(NAME package_moved_prefix
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/moved_prefix_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_moved_prefix PROPERTIES LABELS "package")
