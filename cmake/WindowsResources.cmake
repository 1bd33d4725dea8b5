# The Windows programs' resources (packaging/windows): a multi-size icon made from the packaging's
# PNG icons with icotool (Debian's icoutils), the version details from the project's version, and
# the manifest. brisvale_windows_resources(<target> <file name> <description>) gives a target its
# own resource script.
find_program(BRISVALE_ICOTOOL icotool REQUIRED)
enable_language(RC)

set(_brisvale_icon_sizes 16 24 32 48 64 128 256)
set(_brisvale_icon_pngs "")
set(_brisvale_icon_arguments "")
foreach(size ${_brisvale_icon_sizes})
  set(png "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/${size}x${size}/apps/example.brisvale.Brisvale.png")
  list(APPEND _brisvale_icon_pngs "${png}")
  # The largest goes in as PNG, as Windows expects it; the others as bitmaps.
  if(size EQUAL 256)
    list(APPEND _brisvale_icon_arguments "--raw=${png}")
  else()
    list(APPEND _brisvale_icon_arguments "${png}")
  endif()
endforeach()
set(BRISVALE_ICON "${CMAKE_BINARY_DIR}/resources/brisvale.ico")
add_custom_command(OUTPUT "${BRISVALE_ICON}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/resources"
  COMMAND ${BRISVALE_ICOTOOL} --create --output "${BRISVALE_ICON}" --bit-depth=32
    ${_brisvale_icon_arguments}
  DEPENDS ${_brisvale_icon_pngs}
  COMMENT "Making the program's icon")
add_custom_target(brisvale_icon DEPENDS "${BRISVALE_ICON}")

# Version numbers in the resources have four parts.
set(_brisvale_version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PROJECT_VERSION_PATCH PROJECT_VERSION_TWEAK)
  if("${${part}}" STREQUAL "")
    list(APPEND _brisvale_version_parts 0)
  else()
    list(APPEND _brisvale_version_parts ${${part}})
  endif()
endforeach()

function(brisvale_windows_resources target file description)
  set(BRISVALE_RC_FILE "${file}")
  get_filename_component(BRISVALE_RC_NAME "${file}" NAME_WE)
  set(BRISVALE_RC_DESCRIPTION "${description}")
  set(BRISVALE_RC_ICON "${BRISVALE_ICON}")
  list(JOIN _brisvale_version_parts "," BRISVALE_RC_VERSION_COMMAS)
  list(JOIN _brisvale_version_parts "." BRISVALE_RC_VERSION_DOTS)
  set(dir "${CMAKE_BINARY_DIR}/resources/${BRISVALE_RC_NAME}")
  set(BRISVALE_RC_MANIFEST "${dir}/${BRISVALE_RC_NAME}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/brisvale.manifest.in"
    "${BRISVALE_RC_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/brisvale.rc.in"
    "${dir}/${BRISVALE_RC_NAME}.rc" @ONLY)
  target_sources(${target} PRIVATE "${dir}/${BRISVALE_RC_NAME}.rc")
  set_source_files_properties("${dir}/${BRISVALE_RC_NAME}.rc" PROPERTIES
    OBJECT_DEPENDS "${BRISVALE_ICON};${BRISVALE_RC_MANIFEST}")
  add_dependencies(${target} brisvale_icon)
endfunction()
