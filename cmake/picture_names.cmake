# The background pictures' file names, as the screen lists them (src/screen/background.h), so
# that the build makes, installs and bundles the files the game reads.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../src/screen/background.h jewelwell_background_h)
string(REGEX MATCH "PictureNames\\[\\] = {[^}]*}" jewelwell_picture_list "${jewelwell_background_h}")
string(REGEX MATCHALL "\"[^\"]+\"" JEWELWELL_PICTURE_NAMES "${jewelwell_picture_list}")
string(REPLACE "\"" "" JEWELWELL_PICTURE_NAMES "${JEWELWELL_PICTURE_NAMES}")
if(NOT JEWELWELL_PICTURE_NAMES)
  message(FATAL_ERROR "no PictureNames in src/screen/background.h")
endif()
