# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so that
# std::thread and std::mutex work).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKELDA_WINDOWS_SDK=<sdk> ...
# KELDA_WINDOWS_SDK is the prefix scripts/windows-sdk installed the libraries into;
# it may also come from the environment variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELDA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${KELDA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELDA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KELDA_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${KELDA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${KELDA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KELDA_WINDOWS_SDK AND DEFINED ENV{KELDA_WINDOWS_SDK})
  set(KELDA_WINDOWS_SDK "$ENV{KELDA_WINDOWS_SDK}")
endif()
set(KELDA_WINDOWS_SDK "${KELDA_WINDOWS_SDK}" CACHE PATH "Prefix of the Windows libraries (scripts/windows-sdk)")
# try_compile projects get their own copy of the toolchain; hand the SDK on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELDA_WINDOWS_SDK)

set(CMAKE_FIND_ROOT_PATH /usr/${KELDA_MINGW_TRIPLE})
if(KELDA_WINDOWS_SDK)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${KELDA_WINDOWS_SDK}")
  list(PREPEND CMAKE_PREFIX_PATH "${KELDA_WINDOWS_SDK}")
  # pkg-config must see the Windows .pc files only, never the machine's own.
  set(ENV{PKG_CONFIG_LIBDIR} "${KELDA_WINDOWS_SDK}/lib/pkgconfig:${KELDA_WINDOWS_SDK}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Programs (moc, rcc, windres) come from the build machine; libraries and headers
# only from the Windows prefixes.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built here run under Wine.
# (Debian's wine64 package keeps its loader in /usr/lib/wine; the "wine" package
# adds the command on PATH.)
find_program(KELDA_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KELDA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KELDA_WINE}")
endif()
