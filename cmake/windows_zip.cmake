# The release zip of the Windows build: the two programs (linked statically: no DLL), the five
# pictures, the licences and a short README, the same bytes from every build of the same
# sources (files in a fixed order with fixed modes and the changelog's date).
set(JEWELWELL_ZIP_NAME jewelwell-${PROJECT_VERSION}-windows-x64)
set(JEWELWELL_ZIP ${CMAKE_BINARY_DIR}/${JEWELWELL_ZIP_NAME}.zip)
set(JEWELWELL_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip/${JEWELWELL_ZIP_NAME})
# What the programs link in, each with its licence: the libraries made from Debian's sources
# (their trees are named by JEWELWELL_WINDOWS_SOURCES) and the compiler's runtime.
set(JEWELWELL_WINDOWS_SOURCES ${JEWELWELL_WINDOWS_PREFIX}/../debian/sources CACHE PATH
  "where scripts/windows_prefix.sh unpacked Debian's sources")
file(GLOB JEWELWELL_SDL_TREE LIST_DIRECTORIES true ${JEWELWELL_WINDOWS_SOURCES}/libsdl2-*)
file(GLOB JEWELWELL_PNG_TREE LIST_DIRECTORIES true ${JEWELWELL_WINDOWS_SOURCES}/libpng1.6-*)
file(GLOB JEWELWELL_ZLIB_TREE LIST_DIRECTORIES true ${JEWELWELL_WINDOWS_SOURCES}/zlib-*)
list(FILTER JEWELWELL_SDL_TREE EXCLUDE REGEX "\\.(dsc|xz|gz|bz2)$")
list(FILTER JEWELWELL_PNG_TREE EXCLUDE REGEX "\\.(dsc|xz|gz|bz2)$")
list(FILTER JEWELWELL_ZLIB_TREE EXCLUDE REGEX "\\.(dsc|xz|gz|bz2)$")
set(JEWELWELL_ZIP_LICENCES
  "${CMAKE_SOURCE_DIR}/LICENSE=LICENSE.txt"
  "${JEWELWELL_SDL_TREE}/debian/copyright=licences/SDL2.txt"
  "${JEWELWELL_PNG_TREE}/debian/copyright=licences/libpng.txt"
  "${JEWELWELL_ZLIB_TREE}/debian/copyright=licences/zlib.txt"
  "/usr/share/doc/mingw-w64-common/copyright=licences/mingw-w64-runtime.txt"
  "/usr/share/doc/gcc-mingw-w64-base/copyright=licences/gcc-runtime.txt")
string(TIMESTAMP JEWELWELL_ZIP_YEAR "%Y" UTC)

add_custom_command(
  OUTPUT ${JEWELWELL_ZIP}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${JEWELWELL_ZIP_STAGE} -DZIP=${JEWELWELL_ZIP}
    -DGAME=$<TARGET_FILE:jewelwell> -DPIC=$<TARGET_FILE:jewelwell-pic>
    -DPICTURES=${JEWELWELL_PICTURES_DIR} "-DPICTURE_NAMES=${JEWELWELL_PICTURE_NAMES}"
    "-DLICENCES=${JEWELWELL_ZIP_LICENCES}" -DREADME=${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    -DVERSION=${PROJECT_VERSION} -DCHANGELOG=${CMAKE_SOURCE_DIR}/debian/changelog
    -P ${CMAKE_SOURCE_DIR}/cmake/windows_zip_make.cmake
  DEPENDS jewelwell jewelwell-pic ${JEWELWELL_PICTURES} ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    ${CMAKE_SOURCE_DIR}/cmake/windows_zip_make.cmake ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Making ${JEWELWELL_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(jewelwell_zip DEPENDS ${JEWELWELL_ZIP})
