# The LICENSES folder of the portable zip: the licences and notices of everything the zip holds,
# taken from Debian's packages that the build uses (scripts/setup installs them), and a README
# that says which is whose and where Qt's source and our changes to it are.
set(_brisvale_licenses
  "${PROJECT_SOURCE_DIR}/packaging/windows/LICENSES-README.txt" README.txt
  "${PROJECT_SOURCE_DIR}/packaging/copyright" Brisvale.txt
  /usr/share/common-licenses/LGPL-3 LGPL-3.txt
  /usr/share/common-licenses/GPL-3 GPL-3.txt
  /usr/share/common-licenses/GPL-2 GPL-2.txt
  /usr/share/doc/libqt6core6/copyright Qt-copyright.txt
  /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright MinGW-w64-runtime.txt
  /usr/share/doc/mingw-w64-common/copyright MinGW-w64-headers.txt
  /usr/share/doc/libsqlite3-0/copyright SQLite.txt)
while(_brisvale_licenses)
  list(POP_FRONT _brisvale_licenses source name)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "The zip's licence notice ${name} comes from ${source}, which is missing (scripts/setup)")
  endif()
  install(FILES "${source}" DESTINATION LICENSES RENAME "${name}")
endwhile()
