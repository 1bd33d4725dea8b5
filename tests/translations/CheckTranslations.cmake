# Runs lupdate over the sources into a copy of the translation file, as the update_translations
# target does, and fails when the copy differs from the file (a text added, changed or removed in
# the sources and not in the file) or when the file holds a text without a finished translation.
#   cmake -DLUPDATE=... -DSOURCES=<list file> -DTS=<file.ts> -DOPTIONS=<lupdate options>
#         -DWORK=<folder> -P CheckTranslations.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})

file(STRINGS ${SOURCES} sources)
execute_process(COMMAND ${LUPDATE} -silent ${OPTIONS} ${sources} -ts ${copy}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}): ${errors}")
endif()

file(READ ${TS} kept)
file(READ ${copy} fresh)
if(NOT kept STREQUAL fresh)
  execute_process(COMMAND diff -u ${TS} ${copy})
  message(FATAL_ERROR "${name} is out of date with the sources: build the target "
    "update_translations and translate what it marks unfinished")
endif()

string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation type=\"(unfinished|vanished|obsolete)\"" open "${kept}")
if(open)
  string(REPLACE ";" "\n" open "${open}")
  message(FATAL_ERROR "${name} holds texts without a finished translation:\n${open}")
endif()
message(STATUS "${name}: every text translated and up to date")
