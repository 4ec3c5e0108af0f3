# What each layer's library may link of ours (src/README.md has the map), and the check of one
# layer's links: the layers point one way, and only the window's backend links SDL. The build
# checks every layer as it is made; a test runs this file alone on a link that points up
# (cmake -DLAYER=NAME "-DLINKS=A;B" -P cmake/layer_links.cmake) to see that the check catches it.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(JEWELWELL_MAY_LINK_jewelwell_platform "")
set(JEWELWELL_MAY_LINK_jewelwell_headless jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_sdl jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_replay jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_screen jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_picture jewelwell_screen jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_scores jewelwell_screen jewelwell_platform)
set(JEWELWELL_MAY_LINK_jewelwell_game jewelwell_scores jewelwell_screen jewelwell_platform)

function(jewelwell_check_links layer links)
  if(NOT DEFINED JEWELWELL_MAY_LINK_${layer})
    message(FATAL_ERROR "${layer} is no layer: cmake/layer_links.cmake lists each")
  endif()
  foreach(link ${links})
    if(link MATCHES "^jewelwell_" AND NOT link IN_LIST JEWELWELL_MAY_LINK_${layer})
      message(FATAL_ERROR "${layer} must not link ${link}: the layers point one way")
    endif()
    if(link MATCHES "SDL" AND NOT layer STREQUAL "jewelwell_sdl")
      message(FATAL_ERROR "${layer} must not link ${link}: only the window's backend links SDL")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  jewelwell_check_links(${LAYER} "${LINKS}")
endif()
