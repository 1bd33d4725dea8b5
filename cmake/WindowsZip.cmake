# The portable zip for Windows, brisvale-<version>-win64.zip (cpack in the build folder, or the
# `package` target): brisvale.exe and its console twin brisvale-cli.exe with the Qt DLLs and
# plugins they load (the Windows platform, the Windows Vista style) and the three DLLs of
# MinGW-w64's shared run-time, all in one folder, so that it runs unpacked anywhere with nothing
# else installed; and the LICENSES folder.
# Qt for MinGW-w64's folder, as the toolchain file found it.
set(_brisvale_qt_prefix "${BRISVALE_QT_MINGW}")
set(_brisvale_qt_bin "${_brisvale_qt_prefix}/bin")
if(NOT EXISTS "${_brisvale_qt_bin}/Qt6Core.dll")
  message(FATAL_ERROR "No Qt6Core.dll in ${_brisvale_qt_bin}: set BRISVALE_QT_MINGW (scripts/qt-mingw)")
endif()

# The run-time DLLs from the compiler that built the program, without their debugging symbols
# (Debian ships them with: libstdc++-6.dll alone would be 23 MB).
set(_brisvale_runtime "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE _brisvale_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_brisvale_dll}" OR NOT EXISTS "${_brisvale_dll}")
    message(FATAL_ERROR "The compiler does not know where ${dll} is")
  endif()
  set(_brisvale_stripped "${CMAKE_BINARY_DIR}/runtime/${dll}")
  add_custom_command(OUTPUT "${_brisvale_stripped}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/runtime"
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o "${_brisvale_stripped}" "${_brisvale_dll}"
    DEPENDS "${_brisvale_dll}"
    COMMENT "Stripping ${dll} for the zip")
  list(APPEND _brisvale_runtime "${_brisvale_stripped}")
endforeach()
add_custom_target(brisvale_runtime_dlls ALL DEPENDS ${_brisvale_runtime})

install(TARGETS brisvale brisvale-cli RUNTIME DESTINATION .)
install(FILES
  "${_brisvale_qt_bin}/Qt6Core.dll" "${_brisvale_qt_bin}/Qt6Gui.dll" "${_brisvale_qt_bin}/Qt6Widgets.dll"
  ${_brisvale_runtime}
  DESTINATION .)
# Qt looks for its plugins in these folders beside the program.
install(FILES "${_brisvale_qt_prefix}/plugins/platforms/qwindows.dll" DESTINATION platforms)
install(FILES "${_brisvale_qt_prefix}/plugins/styles/qwindowsvistastyle.dll" DESTINATION styles)

include(${CMAKE_CURRENT_LIST_DIR}/WindowsLicenses.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME brisvale)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "brisvale-${PROJECT_VERSION}-win64")
# The files at the zip's top, not in a folder of their own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
