# SPDX-License-Identifier: MIT
# Packs the Windows release: cmake -DPROGRAM=zantil.exe -DSOURCE=<source tree>
# -DVERSION=<version> -DFOLDER=<folder name> -DZIP=<zip> -P WindowsZip.cmake.
# The texts get the version for @VERSION@, their title's underline as long as
# the title, and CR LF line ends; every entry gets the time of
# SOURCE_DATE_EPOCH (the files' own times where it is unset), a fixed mode and
# no owner.
set(stage ${FOLDER})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${PROGRAM} ${stage}/zantil.exe)
foreach(text "windows/README.txt;README.txt" "LICENSE;LICENSE.txt")
  list(GET text 0 from)
  list(GET text 1 to)
  file(READ ${SOURCE}/${from} content)
  string(CONFIGURE "${content}" content @ONLY)
  string(REPLACE "\r\n" "\n" content "${content}")
  # A title's underline as long as the title, whatever the version's length.
  if(content MATCHES "^([^\n]*)\n=+\n")
    string(LENGTH "${CMAKE_MATCH_1}" width)
    string(REPEAT "=" ${width} rule)
    string(REGEX REPLACE "^([^\n]*)\n=+\n" "\\1\n${rule}\n" content "${content}")
  endif()
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${stage}/${to} "${content}")
endforeach()
file(CHMOD ${stage}/zantil.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${stage}/LICENSE.txt ${stage}/README.txt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
file(REMOVE ${ZIP})
set(entries ${stage}/zantil.exe ${stage}/LICENSE.txt ${stage}/README.txt)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${entries} COMMAND_ERROR_IS_FATAL ANY)
endif()
# Info-ZIP's zip, with no extra fields (-X): an entry holds its name, its
# time, its mode and its data, and nothing of who packed it, whose user and
# group IDs would otherwise be in it. The zip's DOS times are local times, so
# the zone is fixed; zip takes options from ZIPOPT and ZIP, which are unset.
find_program(ZIP_PROGRAM zip REQUIRED)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=ZIPOPT --unset=ZIP TZ=UTC ${ZIP_PROGRAM} -q -X ${ZIP}
          ${entries}
  COMMAND_ERROR_IS_FATAL ANY)
