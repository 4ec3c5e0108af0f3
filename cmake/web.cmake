# The game as a static web site, built with emscripten (./web build): the game, its platform
# services and the page backend in jewelwell.js and jewelwell.wasm, the five pictures in
# jewelwell.data, and the page itself. Nothing here links SDL or libpng: the browser decodes and
# encodes PNG pictures itself.

include(cmake/picture_names.cmake)
set(JEWELWELL_PICTURES_DIR "" CACHE PATH "The folder holding the pictures the native build makes")
foreach(name ${JEWELWELL_PICTURE_NAMES})
  if(NOT EXISTS "${JEWELWELL_PICTURES_DIR}/${name}")
    message(FATAL_ERROR "JEWELWELL_PICTURES_DIR must hold the pictures the native build makes")
  endif()
endforeach()

file(GLOB JEWELWELL_WEB_SOURCES CONFIGURE_DEPENDS
  src/game/*.cpp src/screen/*.cpp src/scores/*.cpp src/platform/*.cpp
  src/platform/headless/*.cpp src/replay/*.cpp src/platform/web/*.cpp src/app/*.cpp
  src/picture/convert.cpp src/picture/picture.cpp)
# The PNG snapshots need libpng, which the page does without: the browser makes its pictures.
# The native entry is the command line's, and the window module is the native window's.
list(FILTER JEWELWELL_WEB_SOURCES EXCLUDE REGEX "/(png_snapshot|snapshots|main|window_module)\\.cpp$")

set(JEWELWELL_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(jewelwell_web ${JEWELWELL_WEB_SOURCES})
target_include_directories(jewelwell_web PRIVATE src)
target_compile_definitions(jewelwell_web PRIVATE JEWELWELL_VERSION="${PROJECT_VERSION}")
set_target_properties(jewelwell_web PROPERTIES
  OUTPUT_NAME jewelwell SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${JEWELWELL_SITE_DIR})
# Built for size, and linked as one (LTO): about 15 KB less gzipped wasm than -Os alone, which
# keeps the whole first load under 300 KB.
target_compile_options(jewelwell_web PRIVATE -Os -flto)
set(JEWELWELL_WEB_EXPORTS
  _main _malloc _free _jw_web_picture_from_rgba _jw_web_check_picture)
string(REPLACE ";" "," JEWELWELL_WEB_EXPORTS "${JEWELWELL_WEB_EXPORTS}")
target_link_options(jewelwell_web PRIVATE
  -Os -flto -sASYNCIFY -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sENVIRONMENT=web
  -lidbfs.js
  -sEXPORTED_FUNCTIONS=${JEWELWELL_WEB_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString)
foreach(name ${JEWELWELL_PICTURE_NAMES})
  target_link_options(jewelwell_web PRIVATE
    "SHELL:--preload-file ${JEWELWELL_PICTURES_DIR}/${name}@/bundle/${name}")
endforeach()

# The page: copied beside the program.
set(JEWELWELL_PAGE_FILES index.html page.js page.css)
foreach(file ${JEWELWELL_PAGE_FILES})
  configure_file(src/platform/web/site/${file} ${JEWELWELL_SITE_DIR}/${file} COPYONLY)
endforeach()
