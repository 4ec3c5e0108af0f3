# The game as a static web site, built with emscripten (./web build): the game, its platform
# services and the page backend in jewelwell.js and jewelwell.wasm, the page itself, and the five
# pictures, which the page fetches after its start screen shows (and makes with the game's own
# generator where it cannot). Nothing here links SDL or libpng:
# the browser decodes and encodes PNG pictures itself.

# Given by ./web and the tests: the native build's pictures, which the site serves.
set(JEWELWELL_PICTURES_DIR "" CACHE PATH "The folder holding the pictures the native build makes")
include(${CMAKE_SOURCE_DIR}/cmake/picture_names.cmake)

file(GLOB JEWELWELL_WEB_SOURCES CONFIGURE_DEPENDS
  src/game/*.cpp src/screen/*.cpp src/scores/*.cpp src/platform/*.cpp
  src/platform/headless/*.cpp src/replay/*.cpp src/platform/web/*.cpp src/app/*.cpp
  src/picture/convert.cpp src/picture/picture.cpp src/picture/inflated_png.cpp
  src/picture/backgrounds.cpp)
# The PNG snapshots need libpng, which the page does without: the browser makes its pictures.
# The native entry is the command line's, and the window module is the native window's.
list(FILTER JEWELWELL_WEB_SOURCES EXCLUDE REGEX
  "/(png_snapshot|png_library_[a-z]+|snapshots|main|window_module|window_linked|[a-z_]+_windows)\\.cpp$")

set(JEWELWELL_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(jewelwell_web ${JEWELWELL_WEB_SOURCES})
target_include_directories(jewelwell_web PRIVATE src)
target_compile_definitions(jewelwell_web PRIVATE JEWELWELL_VERSION="${PROJECT_VERSION}")
set_target_properties(jewelwell_web PROPERTIES
  OUTPUT_NAME jewelwell SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${JEWELWELL_SITE_DIR})
# Built for size, and linked as one (LTO): about 15 KB less gzipped wasm than -Os alone, which
# keeps the whole first load under 300 KB.
target_compile_options(jewelwell_web PRIVATE -Oz -flto)
set(JEWELWELL_WEB_EXPORTS
  _main _malloc _free _jw_web_check_picture _jw_web_png_begin _jw_web_png_feed _jw_web_png_end
  _jw_web_png_picture _jw_web_picture_bytes _jw_web_control _jw_web_all_up _jw_web_type_key
  _jw_web_keep_picture)
string(REPLACE ";" "," JEWELWELL_WEB_EXPORTS "${JEWELWELL_WEB_EXPORTS}")
# Code that never waits needs no ASYNCIFY instrumentation, which adds much to its size and time.
# The linker takes every function that makes a call through a pointer for one that may wait, and
# with it every caller: this list names those that never do, by what they call. (The page uses
# none of the C++ library's streams, whose locales were once half of its program.)
# - The picture library with the backgrounds' generator, and the script reader's lines and events
#   (the script is in memory), which come and go between waits.
# - Memory: operator new calls a new handler, which the program never sets (many functions were
#   instrumented only because they allocate).
# - Writes to the standard streams (to the console, at once), run-time type checks, error codes.
# - The timer's tick (the game's steps, which never wait), what the program asks for and says
#   (the page shows it at once), and the look for input, which takes what has come in and shows
#   the frame if due.
# - The timeline's delivery of what is due: a key into the buffer, an event to the recording
#   (written at once), a snapshot to the page. (A page's replay with too many snapshots ends
#   after the last event, not at the first one too many.) These run at every tick of a replay.
# What does wait: the sleep until the next tick or key, the folder's opening, lock and sync, and
# fsync; the page tests play through every one of them.
set(JEWELWELL_WEB_NEVER_WAITS "jw::pic::*" "*ScriptLines::*" "jw::Timeline::NextItem()"
  "jw::LineReader::Next*"
  "operator new(unsigned long)" "std::__2::__libcpp_allocate(unsigned long, unsigned long)"
  __fwritex fflush close_file __vfprintf_internal printf_core pop_arg "__cxxabiv1::*"
  "std::__2::error_category::*"
  "jw::TimerTick()" "jw::NowAsking*" "jw::Say*" "jw::WordsHeard()" "jw::Timeline::Poll()"
  "jw::Timeline::Deliver*")
string(REPLACE ";" "\n" JEWELWELL_WEB_NEVER_WAITS "${JEWELWELL_WEB_NEVER_WAITS}")
# One name a line in a file of the build's own (the names hold spaces and commas), written only
# when it changes, and linked again when it does.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/never_waits.txt CONTENT "${JEWELWELL_WEB_NEVER_WAITS}\n")
set_property(TARGET jewelwell_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/never_waits.txt)
target_link_options(jewelwell_web PRIVATE
  -Oz -flto -sMALLOC=emmalloc -sASYNCIFY -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=${JEWELWELL_WEB_EXPORTS}
  -sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/never_waits.txt
  # Only a small function is folded into its one caller: a loop in a function called once (the
  # game's loop of games, a script's reading) would otherwise run in the browser's first tier to
  # the end, as a function is optimised only for its next call. The optimiser here does not see
  # the compiler's noinline, and at 200 it still folded a stick's command loop and the landing
  # into the loop of games; at 50 they stay calls of their own, for 1 KB more.
  # And every function the optimiser measures at 6 or less is folded into all its callers (its
  # own limit when building for size is 2): the library's accessors, iterators and comparisons
  # were calls of their own, each a whole call in the browser's first tier, where a short replay
  # runs most of its time. A replay in that tier alone took about a third less, and the program
  # is 1.9 KB smaller gzipped; at 8 or more it grows again.
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=50,--always-inline-max-function-size=6
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString)

# The page, beside the program: its scripts and style sheets minified (esbuild: local names
# shortened, comments and spaces left out; the names the files share stay), about 17 KB less
# gzipped, the rest copied. The sources in src/platform/web/site/ are the ones to read and debug.
# The targets keep the minifier from writing syntax newer than the page's own (a shorter form it
# would otherwise choose, such as ??=, that an older browser cannot parse).
set(JEWELWELL_PAGE_FILES index.html page.js page.css storage.js png_drop.js)
list(APPEND JEWELWELL_PAGE_FILES heap_copy.js frame_png.js pictures.js replay_mode.js words.js)
list(APPEND JEWELWELL_PAGE_FILES loader.js touch.js portrait_view.js touch.css focus.css)
list(APPEND JEWELWELL_PAGE_FILES manifest.webmanifest)
find_program(JEWELWELL_ESBUILD esbuild REQUIRED)
set(JEWELWELL_MINIFY ${JEWELWELL_ESBUILD} --minify --log-level=warning
  --target=es2020,chrome87,firefox78,safari14)
set(JEWELWELL_MINIFIED "")
foreach(file ${JEWELWELL_PAGE_FILES})
  set(source ${CMAKE_SOURCE_DIR}/src/platform/web/site/${file})
  if(file MATCHES "\\.(js|css)$")
    add_custom_command(OUTPUT ${JEWELWELL_SITE_DIR}/${file}
      COMMAND ${JEWELWELL_MINIFY} ${source} --outfile=${JEWELWELL_SITE_DIR}/${file}
      DEPENDS ${source}
      COMMENT "Minifying ${file}"
      VERBATIM)
    list(APPEND JEWELWELL_MINIFIED ${JEWELWELL_SITE_DIR}/${file})
  else()
    configure_file(${source} ${JEWELWELL_SITE_DIR}/${file} COPYONLY)
  endif()
endforeach()
add_custom_target(jewelwell_page ALL DEPENDS ${JEWELWELL_MINIFIED})
# emscripten's part of the page too, whose own minifier keeps every local name: 3.7 KB less.
add_custom_command(TARGET jewelwell_web POST_BUILD
  COMMAND ${JEWELWELL_MINIFY} --allow-overwrite ${JEWELWELL_SITE_DIR}/jewelwell.js
    --outfile=${JEWELWELL_SITE_DIR}/jewelwell.js
  VERBATIM)

# The icons, drawn by the native build from the game's tiles (jewelwell_web_icons), beside its
# pictures.
set(JEWELWELL_WEB_ICONS_DIR "${JEWELWELL_PICTURES_DIR}/../web-icons")
set(JEWELWELL_WEB_ICONS icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png)
foreach(file ${JEWELWELL_WEB_ICONS})
  if(NOT EXISTS "${JEWELWELL_WEB_ICONS_DIR}/${file}")
    message(FATAL_ERROR "JEWELWELL_WEB_ICONS_DIR must hold the icons the native build draws")
  endif()
  configure_file(${JEWELWELL_WEB_ICONS_DIR}/${file} ${JEWELWELL_SITE_DIR}/${file} COPYONLY)
endforeach()

# The pictures the native build made, which the page fetches once its start screen shows (the
# game's generator makes any that cannot be fetched).
foreach(name ${JEWELWELL_PICTURE_NAMES})
  if(NOT EXISTS "${JEWELWELL_PICTURES_DIR}/${name}")
    message(FATAL_ERROR "JEWELWELL_PICTURES_DIR must hold the pictures the native build makes")
  endif()
  configure_file(${JEWELWELL_PICTURES_DIR}/${name} ${JEWELWELL_SITE_DIR}/${name} COPYONLY)
endforeach()

# The service worker keeps every file of the site; it is written again on every build, and
# changes only when the site does.
set(JEWELWELL_SITE_FILES ${JEWELWELL_PAGE_FILES} ${JEWELWELL_WEB_ICONS} ${JEWELWELL_PICTURE_NAMES}
  jewelwell.js jewelwell.wasm)
add_custom_target(jewelwell_service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${JEWELWELL_SITE_DIR} -DWORK=${CMAKE_BINARY_DIR}
    -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/platform/web/site/sw.js.in
    "-DFILES=${JEWELWELL_SITE_FILES}" "-DMINIFY=${JEWELWELL_MINIFY}"
    -P ${CMAKE_SOURCE_DIR}/cmake/web_service_worker.cmake
  DEPENDS jewelwell_web jewelwell_page
  VERBATIM)
