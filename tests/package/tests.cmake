# The menu entry, metainfo, man pages and icons as the distribution's validators see them.
add_test(NAME package_files_validate
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/validate.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/packaging)
set_tests_properties(package_files_validate PROPERTIES LABELS "unit;package")

add_test(NAME package_moved_prefix
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/moved_prefix_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_moved_prefix PROPERTIES LABELS "package")

# One version, in debian/changelog: what the build says follows it, and the history grows.
add_test(NAME package_version_follows_changelog
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/version_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME package_changelog_read
  COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/changelog_test
  -P ${CMAKE_CURRENT_LIST_DIR}/changelog_test.cmake)
set_tests_properties(package_version_follows_changelog package_changelog_read
  PROPERTIES LABELS "unit;package")
