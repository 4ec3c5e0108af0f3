# Cross-building the game for 64-bit Windows with Debian's mingw-w64 (the posix thread model,
# which has std::thread and std::mutex). The libraries (SDL2, libpng, zlib) come from
# JEWELWELL_WINDOWS_PREFIX, made from Debian's source packages by scripts/windows_prefix.sh.
# The unit tests run under wine64 (scripts/wine_run), each in the wine prefix of its build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(JEWELWELL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JEWELWELL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JEWELWELL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${JEWELWELL_MINGW}-windres)
# Passed on to try_compile's own projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JEWELWELL_WINDOWS_PREFIX)
if(NOT JEWELWELL_WINDOWS_PREFIX)
  message(FATAL_ERROR "JEWELWELL_WINDOWS_PREFIX names the folder of the Windows libraries "
                      "(./windows makes it)")
endif()
set(CMAKE_FIND_ROOT_PATH ${JEWELWELL_WINDOWS_PREFIX} /usr/${JEWELWELL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${JEWELWELL_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run)
