# The Windows build, cross-compiled with mingw-w64 (cmake/mingw-w64.cmake; ./windows runs it).
# The same layers as on Linux, with the platform's Windows files (src/platform/windows/) in
# place of its POSIX ones, and the window linked into the program: jewelwell.exe and
# jewelwell-pic.exe need no DLL, since SDL2, libpng, zlib and the C++ runtime are linked
# statically. Included from the top CMakeLists.txt, which returns after it.

find_package(SDL2 CONFIG REQUIRED)
# Every file the C runtime opens is binary (binmode.o), as on POSIX: a recording or a snapshot
# is the same bytes on either system.
set(JEWELWELL_BINARY_MODE ${CMAKE_SYSROOT}/usr/${JEWELWELL_MINGW}/lib/binmode.o)
if(NOT EXISTS ${JEWELWELL_BINARY_MODE})
  set(JEWELWELL_BINARY_MODE /usr/${JEWELWELL_MINGW}/lib/binmode.o)
endif()
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS SDL_MAIN_HANDLED UNICODE _UNICODE
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Optimised as the Linux builds are (-O2), where GCC 12 warns of nothing in the tests.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_link_options(-static -static-libgcc -static-libstdc++ ${JEWELWELL_BINARY_MODE})
# The same bytes from every build: no time stamp in the programs' headers.
add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# Windows programs run under wine here, each build in its own wine prefix (made on its first
# use, kept with the build, and removed with it).
set(JEWELWELL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${JEWELWELL_WINE_PREFIX}
  ${CMAKE_SOURCE_DIR}/scripts/wine_run)

jewelwell_layer(jewelwell_platform SOURCES src/platform/*.cpp src/platform/windows/*.cpp)
jewelwell_layer(jewelwell_replay SOURCES src/replay/*.cpp LINKS jewelwell_platform PNG::PNG)
jewelwell_layer(jewelwell_headless SOURCES src/platform/headless/*.cpp LINKS jewelwell_platform)
jewelwell_layer(jewelwell_sdl SOURCES src/platform/sdl/*.cpp
  LINKS jewelwell_platform SDL2::SDL2-static)
target_compile_definitions(jewelwell_sdl PRIVATE JEWELWELL_WINDOW_VERSION="${PROJECT_VERSION}")
jewelwell_layer(jewelwell_screen SOURCES src/screen/*.cpp LINKS jewelwell_platform)
jewelwell_layer(jewelwell_scores SOURCES src/scores/*.cpp LINKS jewelwell_screen)
jewelwell_layer(jewelwell_game SOURCES src/game/*.cpp LINKS jewelwell_scores)
jewelwell_layer(jewelwell_picture SOURCES src/picture/*.cpp LINKS jewelwell_screen PNG::PNG)
add_library(jewelwell_core INTERFACE)
target_link_libraries(jewelwell_core INTERFACE jewelwell_game jewelwell_replay)
foreach(layer platform headless sdl replay screen picture scores game)
  get_target_property(links jewelwell_${layer} LINK_LIBRARIES)
  get_target_property(uses jewelwell_${layer} INTERFACE_LINK_LIBRARIES)
  jewelwell_check_links(jewelwell_${layer} "${links};${uses}")
endforeach()

# The program: the command line, with the window linked in (app/window_linked.cpp) in place
# of the module it opens on Linux. A console program, so that a replay's lines and the game's
# messages reach the console it was started from.
file(GLOB JEWELWELL_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER JEWELWELL_APP_SOURCES EXCLUDE REGEX "/(web_main|window_module|[a-z_]+_posix)\\.cpp$")
add_executable(jewelwell ${JEWELWELL_APP_SOURCES})
target_link_libraries(jewelwell PRIVATE jewelwell_core jewelwell_headless jewelwell_sdl)
# Beside the program in the zip: its pictures, in the folder "pictures".
target_compile_definitions(jewelwell PRIVATE JEWELWELL_VERSION="${PROJECT_VERSION}"
  JEWELWELL_PICTURES_FROM_GAMES="pictures" JEWELWELL_MODULES_FROM_GAMES=".")

add_library(jewelwell_pictool STATIC tools/pic/commands.cpp)
target_include_directories(jewelwell_pictool PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(jewelwell_pictool PUBLIC jewelwell_picture)
target_compile_definitions(jewelwell_pictool PRIVATE JEWELWELL_VERSION="${PROJECT_VERSION}")
add_executable(jewelwell-pic tools/pic/main.cpp)
target_link_libraries(jewelwell-pic PRIVATE jewelwell_pictool)

# The five pictures, made by the generator (under wine) as the Linux build makes them.
add_executable(jewelwell_make_pictures tools/pictures/make_pictures.cpp)
target_link_libraries(jewelwell_make_pictures PRIVATE jewelwell_pictool)
set(JEWELWELL_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
include(${PROJECT_SOURCE_DIR}/cmake/picture_names.cmake)
set(JEWELWELL_PICTURES)
foreach(name ${JEWELWELL_PICTURE_NAMES})
  list(APPEND JEWELWELL_PICTURES ${JEWELWELL_PICTURES_DIR}/${name})
endforeach()
add_custom_command(
  OUTPUT ${JEWELWELL_PICTURES}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:jewelwell_make_pictures>
    ${JEWELWELL_PICTURES_DIR}
  DEPENDS jewelwell_make_pictures
  COMMENT "Making the background pictures (under wine)"
  VERBATIM)
add_custom_target(jewelwell_pictures ALL DEPENDS ${JEWELWELL_PICTURES})

include(cmake/windows_zip.cmake)

if(JEWELWELL_TESTS)
  enable_testing()
  # Not tests/windows/tests.cmake: the Linux build takes every tests/*/tests.cmake.
  include(tests/windows/wine_tests.cmake)
endif()
