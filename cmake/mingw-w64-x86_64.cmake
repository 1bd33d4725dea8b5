# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread variant).
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Programs use the shared C++ run-time (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll)
# as Qt's DLLs do, so that one copy of it is in the process; the test programs run under Wine.
# The window needs Qt for MinGW-w64 (scripts/qt-mingw prints its folder): BRISVALE_QT_MINGW,
# default build-deps/qt6-mingw in the checkout. Qt's host tools (moc, rcc, uic) are Debian's own
# of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_brisvale_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_brisvale_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_brisvale_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_brisvale_triple}-windres)

if(NOT BRISVALE_QT_MINGW)
  if(DEFINED ENV{BRISVALE_QT_MINGW} AND NOT "$ENV{BRISVALE_QT_MINGW}" STREQUAL "")
    set(BRISVALE_QT_MINGW "$ENV{BRISVALE_QT_MINGW}")
  else()
    get_filename_component(BRISVALE_QT_MINGW "${CMAKE_CURRENT_LIST_DIR}/../build-deps/qt6-mingw" ABSOLUTE)
  endif()
endif()
set(BRISVALE_QT_MINGW "${BRISVALE_QT_MINGW}" CACHE PATH "Qt for MinGW-w64 (scripts/qt-mingw)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRISVALE_QT_MINGW)

set(CMAKE_FIND_ROOT_PATH /usr/${_brisvale_triple} ${BRISVALE_QT_MINGW})
set(CMAKE_PREFIX_PATH ${BRISVALE_QT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "Qt's host tools' CMake files")

# Runs the test programs (and GoogleTest's test discovery) on this machine. Debian's `wine`
# starts wine64 when no 32-bit Wine is installed.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRISVALE_WINE NAMES wine64 wine)
  if(BRISVALE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISVALE_WINE})
  endif()
endif()
